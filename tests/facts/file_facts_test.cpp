// What a file says of itself, read from real files the tools of each kind wrote
// (tests/fixtures/facts/make_fixtures.sh): picture sizes, lengths, own names and dates;
// from cut and damaged copies only what they still hold, never a crash or a read past them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/file_services.h"
#include "core/path_text.h"
#include "core/scan_window.h"
#include "facts/file_facts.h"
#include "support/native_path.h"
#include "support/search_fixture.h"
#include "support/utf8_check.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kFacts = std::filesystem::path(VANTRELO_FIXTURES) / "facts";

// The facts of the first size bytes of the file at path, as the search reads them: from a
// hit at offset in the file.
FileFacts FactsOfFile(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t size,
                      const char* extension) {
    char16_t units[kPathUnits];
    EXPECT_TRUE(StorePathUnits(path, units));
    FileHandle file = OpenExistingForReading(units);
    EXPECT_TRUE(file.IsOpen()) << path;
    auto buffers = std::make_unique<ProbeBuffers>();
    HitContext hit;
    hit.source = file;
    hit.sourceSize = GetFileSize64(file);
    hit.hitOffset = offset;
    hit.buffers = buffers.get();
    WalkReader reader(hit);
    FileFacts facts = ReadFileFacts(reader, size, extension);
    CloseFile(file);
    return facts;
}

FileFacts FactsOfFile(const std::filesystem::path& path, const char* extension) {
    return FactsOfFile(path, 0, std::filesystem::file_size(path), extension);
}

struct Expected {
    const char* file;
    const char* extension;  // the name it was found under
    std::uint32_t width;
    std::uint32_t height;
    double seconds;  // below 0: none
    const char* ownName;
    const char* date;
    const char* dateFrom;
};

const Expected kExpected[] = {
    {"camera.jpg", "jpg", 64, 48, -1, "", "2019-07-14T15:16:17+02:00", "EXIF DateTimeOriginal"},
    {"scan.tif", "tif", 40, 30, -1, "", "2018-01-02T03:04:05", "EXIF DateTime"},
    {"picture.png", "png", 33, 21, -1, "", "2023-04-05T06:07:08Z", "PNG tIME"},
    {"picture.gif", "gif", 17, 9, -1, "", "", nullptr},
    {"picture.bmp", "bmp", 19, 7, -1, "", "", nullptr},
    {"tone.wav", "wav", 0, 0, 1.5, "", "", nullptr},
    {"tone.aiff", "aif", 0, 0, 1.25, "", "", nullptr},
    {"tone.au", "au", 0, 0, 0.75, "", "", nullptr},
    {"constant.mp3", "mp3", 0, 0, 2.5, "", "", nullptr},
    {"variable.mp3", "mp3", 0, 0, 2.0, "", "", nullptr},
    {"tone.ogg", "ogg", 0, 0, 3.25, "", "", nullptr},
    {"tone.opus", "ogg", 0, 0, 1.5, "", "", nullptr},
    {"tone.flac", "flac", 0, 0, 1.75, "", "", nullptr},
    {"clip.mp4", "mp4", 48, 32, 2.0, "", "2021-05-06T07:08:09Z", "ISO media movie header"},
    {"clip.mkv", "mkv", 48, 32, 2.0, "A clip for tests", "2022-03-04T05:06:07Z",
     "Matroska DateUTC"},
    {"notes.zip", "zip", 0, 0, -1, "", "2020-06-07T08:09:10Z", "ZIP entry time"},
    {"note.txt.gz", "gz", 0, 0, -1, "note.txt", "2020-02-03T04:05:06Z", "gzip MTIME"},
    {"letter.pdf", "pdf", 0, 0, -1, "A letter for tests", "2023-04-05T06:07:08Z",
     "PDF CreationDate"},
    {"letter.doc", "doc", 0, 0, -1, "A letter for tests", "", nullptr},
    {"tiny.msi", "msi", 0, 0, -1, "Installation Database", "2023-04-05T06:07:08Z",
     "OLE time last saved"},
};

void ExpectFacts(const FileFacts& facts, const Expected& e) {
    EXPECT_EQ(facts.width, e.width);
    EXPECT_EQ(facts.height, e.height);
    if (e.seconds < 0) {
        EXPECT_LT(facts.durationSeconds, 0);
    } else {
        // The encoders' own padding: an MP3's frames run a little past the sound.
        EXPECT_NEAR(facts.durationSeconds, e.seconds, 0.1);
    }
    EXPECT_EQ(facts.ownName, e.ownName);
    EXPECT_EQ(DateText(facts.date), e.date);
    EXPECT_STREQ(facts.dateFrom, e.dateFrom);
}

TEST(FileFactsTest, RealFilesSayTheirSizesLengthsNamesAndDates) {
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.file);
        ExpectFacts(FactsOfFile(kFacts / e.file, e.extension), e);
    }
}

TEST(FileFactsTest, AFileInsideASourceSaysWhatItSaysAlone) {
    // Each file between other bytes, read from its hit and bounded by its size, as the
    // search reads a file it has just written.
    TempDir dir;
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.file);
        const Bytes file = ReadBytes(kFacts / e.file);
        const Bytes source = Concat({Junk(70000, 3), file, Junk(5000, 4)});
        WriteBytes(dir / "source.bin", source);
        ExpectFacts(FactsOfFile(dir / "source.bin", 70000, file.size(), e.extension), e);
    }
}

TEST(FileFactsTest, CutAndDamagedCopiesSayOnlyWhatTheyHold) {
    TempDir dir;
    std::mt19937 random(28);
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.file);
        const Bytes whole = ReadBytes(kFacts / e.file);
        const FileFacts full = FactsOfFile(kFacts / e.file, e.extension);
        // Cut anywhere: each fact is the whole file's or none (a length may be shorter).
        for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{17}, whole.size() / 3,
                                whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(cut);
            WriteBytes(
                dir / "cut.bin",
                Concat({Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)),
                        Junk(3000, 5)}));
            const FileFacts facts = FactsOfFile(dir / "cut.bin", 0, cut, e.extension);
            EXPECT_TRUE(facts.width == 0 || facts.width == full.width);
            EXPECT_TRUE(facts.height == 0 || facts.height == full.height);
            EXPECT_LE(facts.durationSeconds, full.durationSeconds + 0.5);
            EXPECT_TRUE(facts.ownName.empty() || facts.ownName == full.ownName);
            EXPECT_TRUE(!facts.date.Known() || DateText(facts.date) == DateText(full.date));
        }
        // Damaged: bytes changed at random places; whatever is read is text, and nothing
        // past the file is read (the sanitizers watch the rest).
        for (int round = 0; round < 40; ++round) {
            Bytes damaged = whole;
            for (int k = 0; k < 8; ++k) {
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            }
            WriteBytes(dir / "damaged.bin", damaged);
            const FileFacts facts = FactsOfFile(dir / "damaged.bin", e.extension);
            EXPECT_TRUE(IsUtf8(facts.ownName));
            EXPECT_LE(facts.ownName.size(), 1024u);
            EXPECT_TRUE(facts.durationSeconds < 366.0 * 86400);
        }
    }
}

}  // namespace
}  // namespace vantrelo::testing
