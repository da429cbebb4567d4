// Raw CD images, framed here sector by sector as a drive writes them, from an ISO that
// xorriso makes of real media files (or, without it, a tar of them): the search runs over
// the user data, so every file comes back at its offset in the data, in Mode 1, in Mode 2
// Form 1, and in a run of Form 2 sectors, given as the BIN or as its cue sheet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/sources/cd_framing.h"
#include "tests/sources/source_images.h"

namespace vantrelo::testing {
namespace {

// Builds disc images from one set of user data and checks that vantrelo-cli lists the same files
// from an image, or a cue sheet naming it, as from the plain user data. SetUp fills the shared
// buffers, a test frames them into sectors and writes BIN and cue files in its temporary folder,
// and Expected searches the unframed bytes to get the listing to compare with. SearchLine covers
// what the listing does not show, the report's first line. One sector address runs through
// successive Framed calls, so those calls must follow the order of the sectors on the disc.
Bytes PaddedTo(Bytes bytes, std::size_t unit) {
    bytes.resize((bytes.size() + unit - 1) / unit * unit, 0);
    return bytes;
}

// Advances lba by one for each sector framed, so a second call with the same variable carries on
// the addresses where the first stopped.
Bytes Framed(Framing framing, const Bytes& data, std::uint32_t& lba) {
    Bytes image;
    AppendSectors(image, framing, lba, data);
    return image;
}

// GoogleTest makes a new fixture object for each test, so files written under dir in one test are
// not seen by another.
class CdImageTest : public ::testing::Test {
  protected:
    // The tar is loaded first and stays in data unless xorriso is found and also exits with 0.
    // Either way the size is a multiple of 2048, so framing adds no zeros that data itself lacks,
    // and size / 2048 is the exact sector count.
    void SetUp() override {
        // The data track's user data: an ISO 9660 image, or a tar where xorriso is missing.
        data = PaddedTo(ReadBytes(kMediaFixtures / "media.tar"), 2048);
#ifndef _WIN32
        if (Have("xorriso") &&
            Shell("xorriso -as mkisofs -quiet -o data.iso '" + kMediaFixtures.string() + "'",
                  dir.path())
                    .exitCode == 0) {
            data = PaddedTo(ReadBytes(dir / "data.iso"), 2048);
        }
#endif
        // Sound and video that a game CD holds in Form 2 sectors, and a sound track.
        sound = Concat(
            {ReadBytes(kMediaFixtures / "tone.voc"), ReadBytes(kMediaFixtures / "clip.smk")});
        Bytes wave = ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "engine" / "tone.wav");
        // The 3000 zeros put the wave 648 bytes into the second 2352-byte sector, so it does not
        // begin on a sector edge. Padding to 2352 keeps the track a whole number of raw sectors.
        track = PaddedTo(Concat({Bytes(3000, 0), wave}), 2352);
    }
    static Bytes Concat(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    // The listing the search of bytes gives: what each CD image must list.
    std::string Expected(const Bytes& logical) {
        WriteBytes(dir / "logical.bin", logical);
        const ProgramResult listed = Listing(dir / "logical.bin");
        EXPECT_EQ(listed.exitCode, 0);
        EXPECT_GT(std::count(listed.out.begin(), listed.out.end(), '\n'), 5);
        return listed.out;
    }
    nlohmann::json SearchLine(const std::filesystem::path& source) {
        const ProgramResult run = Listing(source, {"--report", (dir / "report.jsonl").string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::ifstream in(dir / "report.jsonl");
        std::string first;
        std::getline(in, first);
        // With exceptions turned off, a line that is not JSON gives a discarded value instead of
        // throwing here.
        return nlohmann::json::parse(first, nullptr, false);
    }

    TempDir dir;
    Bytes data;
    // Kept unpadded: the Form 2 framing fills its last sector with zeros, and the test pads its
    // expected bytes to match.
    Bytes sound;
    Bytes track;
};

TEST_F(CdImageTest, AMode1ImageGivenAsItsBinOrItsCueListsTheFilesOfItsData) {
    std::uint32_t lba = 0;
    WriteBytes(dir / "disc.bin", Framed(Framing::Mode1, data, lba));
    WriteText(dir / "disc.cue",
              "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    // The same user data with no framing, 2048 bytes to the sector; its cue sheet also ends its
    // lines with CR LF.
    WriteBytes(dir / "cooked.iso", data);
    WriteText(dir / "cooked.cue",
              "FILE \"cooked.iso\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n");
    const std::string expected = Expected(data);
    for (const char* given : {"disc.bin", "disc.cue", "cooked.cue"}) {
        SCOPED_TRACE(given);
        const ProgramResult listed = Listing(dir / given);
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        // Nothing on stderr means that no sector was reported as unreadable.
        EXPECT_EQ(listed.err, "");
        EXPECT_EQ(listed.out, expected);
    }
    const nlohmann::json bin = SearchLine(dir / "disc.bin");
    EXPECT_EQ(bin["source_format"], "cd");
    // The size is that of the user data, not of the BIN: ten sectors count as 20,480 bytes, not
    // 23,520.
    EXPECT_EQ(bin["source_size"], data.size());
    EXPECT_EQ(bin["source_details"]["sectors"], "mode 1: " + std::to_string(data.size() / 2048));
    // Given a cue sheet, the pieces list the sheet itself first and then the BIN it names.
    const nlohmann::json cue = SearchLine(dir / "disc.cue");
    EXPECT_EQ(cue["source_pieces"],
              nlohmann::json({(dir / "disc.cue").string(), (dir / "disc.bin").string()}));
    EXPECT_EQ(cue["source_details"]["tracks"], "1 MODE1/2352");
}

TEST_F(CdImageTest, AMode2ImageGivesItsForm2SectorsWhole) {
    // Form 1 sectors for the file system, then a run of Form 2 sectors: 2,324 bytes each.
    std::uint32_t lba = 0;
    Bytes image = Framed(Framing::Form1, data, lba);
    const Bytes run = Framed(Framing::Form2, sound, lba);
    image.insert(image.end(), run.begin(), run.end());
    WriteBytes(dir / "game.bin", image);
    WriteText(dir / "game.cue",
              "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    // The last Form 2 sector is zero-filled, so the sound must be padded the same way: 5,000 bytes
    // take three sectors and read as 6,972 bytes.
    const std::string expected = Expected(Concat({data, PaddedTo(sound, 2324)}));
    for (const char* given : {"game.bin", "game.cue"}) {
        SCOPED_TRACE(given);
        const ProgramResult listed = Listing(dir / given);
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_EQ(listed.out, expected);
        // The sound and the video come back whole, where the data ends.
        EXPECT_NE(listed.out.find(std::to_string(data.size()) + "\tvoc\t"), std::string::npos);
    }
    // The Form 2 count rounds up, since a part-filled sector is still a sector: (5000 + 2323) /
    // 2324 gives 3.
    EXPECT_EQ(SearchLine(dir / "game.bin")["source_details"]["sectors"],
              "form 1: " + std::to_string(data.size() / 2048) +
                  ", form 2: " + std::to_string((sound.size() + 2323) / 2324));
}

TEST_F(CdImageTest, ACueSheetOfSeveralTracksReadsThemInOrder) {
    // A data track, then a sound track with a pregap of two seconds (150 sectors), in one
    // BIN, and the same with a BIN for each track.
    std::uint32_t lba = 0;
    const Bytes dataTrack = Framed(Framing::Mode1, data, lba);
    const Bytes pregap(150 * 2352, 0);
    WriteBytes(dir / "mixed.bin", Concat({dataTrack, pregap, track}));
    // Counts sectors from the start of the BIN, as the sheet's INDEX times do. The 150 that
    // FrameSector adds for the header address has no place here.
    const std::uint32_t soundAt = static_cast<std::uint32_t>(dataTrack.size() / 2352);
    // Minutes, seconds and frames, at 75 frames to the second: sector 4650 becomes 01:02:00.
    const auto time = [](std::uint32_t sector) {
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", sector / 75 / 60, sector / 75 % 60,
                      sector % 75);
        return std::string(text);
    };
    WriteText(dir / "mixed.cue",
              "REM one file\nFILE \"mixed.bin\" BINARY\n"
              "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    INDEX 00 " +
                  time(soundAt) + "\n    INDEX 01 " + time(soundAt + 150) + "\n");
    WriteBytes(dir / "Track 01.bin", dataTrack);
    WriteBytes(dir / "Track 02.bin", Concat({pregap, track}));
    // INDEX times start again from zero in the second FILE, so the 150 pregap sectors put INDEX 01
    // at 00:02:00.
    WriteText(dir / "tracks.cue",
              "FILE \"Track 01.bin\" BINARY\n  TRACK 01 MODE1/2352\n"
              "    INDEX 01 00:00:00\nFILE \"Track 02.bin\" BINARY\n"
              "  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
    // Sound sectors carry no framing, so all 2352 bytes of each count as data, and the pregap
    // stays in as zeros. Leaving it out would shift the offset of the wave.
    const std::string expected = Expected(Concat({data, pregap, track}));
    for (const char* given : {"mixed.cue", "tracks.cue", "mixed.bin"}) {
        SCOPED_TRACE(given);
        const ProgramResult listed = Listing(dir / given);
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_EQ(listed.out, expected);
    }
    const nlohmann::json tracks = SearchLine(dir / "tracks.cue");
    EXPECT_EQ(tracks["source_details"]["tracks"], "1 MODE1/2352, 2 AUDIO");
    // The sheet and its two BINs.
    EXPECT_EQ(tracks["source_pieces"].size(), 3u);
}

TEST_F(CdImageTest, NoReportIsWrittenOverAFileTheCueSheetNames) {
    std::uint32_t lba = 0;
    const Bytes image = Framed(Framing::Mode1, data, lba);
    WriteBytes(dir / "disc.bin", image);
    WriteText(dir / "disc.cue",
              "FILE \"disc.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n");
    // The report path is the BIN, which the command line names nowhere as a source; the clash
    // shows only once the sheet is read. The unchanged image and the absent output folder show
    // that the refusal comes before anything is written.
    const ProgramResult run = Cli({"--all", "--report", (dir / "disc.bin").string(),
                                   (dir / "disc.cue").string(), (dir / "out").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("is the same file as a file of SOURCE"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(dir / "disc.bin"), image);
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST_F(CdImageTest, ASectorWithoutItsSyncIsReadAsZerosAndTold) {
    std::uint32_t lba = 0;
    Bytes image = Framed(Framing::Mode1, data, lba);
    // Byte 3 of the sixth sector lies in the sync's run of 0xFF. That sector's user data starts at
    // 5 * 2048 = 10240 and ends at 12287, the range the warning names.
    image[5 * 2352 + 3] = 0x12;
    WriteBytes(dir / "scratched.bin", image);
    const ProgramResult listed = Listing(dir / "scratched.bin");
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.err.find("warning: 2048 bytes of the source could not be read and were read "
                              "as zeros: bytes 10240 to 12287"),
              std::string::npos)
        << listed.err;
}

TEST_F(CdImageTest, ACueSheetThatCannotBeFollowedSaysWhy) {
    struct Sheet {
        const char* text;
        const char* said;
    };
    // Each sheet has one fault. No song.wav is written, so the file type must be reported rather
    // than a missing file. In the fourth sheet the INDEX belongs to track 2, which leaves track 1
    // with none. In the last, 70:00:00 is sector 315,000, about 741 MB in, far past the end of the
    // BIN.
    const Sheet sheets[] = {
        {"FILE \"gone.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n",
         "'gone.bin', named by the cue sheet, cannot be opened: No such file or directory"},
        {"FILE \"song.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n",
         "the cue sheet's line 1 names a WAVE file ('song.wav'): only BINARY files are read"},
        {"REM\nFILE \"disc.bin\" BINARY\n TRACK 01 CDG\n  INDEX 01 00:00:00\n",
         "track 1's mode CDG is not read"},
        {"FILE \"disc.bin\" BINARY\n TRACK 01 MODE1/2352\n TRACK 02 AUDIO\n  INDEX 01 00:10:00\n",
         "track 1 has no INDEX"},
        {"FILE \"disc.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
         "  INDEX 01 70:00:00\n",
         "track 2 begins past the end of 'disc.bin'"},
    };
    std::uint32_t lba = 0;
    // Must exist before the loop: without it the last three sheets could fail for a missing file
    // instead of for their own fault.
    WriteBytes(dir / "disc.bin", Framed(Framing::Mode1, data, lba));
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.text);
        WriteText(dir / "bad.cue", sheet.text);
        const ProgramResult run =
            Cli({"--all", (dir / "bad.cue").string(), (dir / "out").string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(sheet.said), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
}

}  // namespace
}  // namespace vantrelo::testing
