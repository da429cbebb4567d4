// The media walkers (ogg, asf, mp3, xm, smacker, bink) on real files made by
// tests/fixtures/walkers/media/make_fixtures.sh: exact lengths among other bytes, damaged
// headers that give no file, files cut by the end of the source, stray signatures in random
// bytes, and a container of all of them carved through vantrelo-cli.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "probes/probe_hit.h"
#include "support/run_program.h"
#include "support/search_modes.h"
#include "walker_fixtures.h"

namespace vantrelo::testing {
namespace {

Bytes Fixture(const std::string& name) {
    return WalkerFixture("media", name);
}

std::uint32_t Le32At(const Bytes& bytes, std::size_t at) {
    return bytes[at] | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16) |
           (std::uint32_t{bytes[at + 3]} << 24);
}

void PutLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::size_t Find(const Bytes& bytes, const Bytes& what, std::size_t from = 0) {
    auto at =
        std::search(bytes.begin() + static_cast<long>(from), bytes.end(), what.begin(), what.end());
    EXPECT_NE(at, bytes.end());
    return static_cast<std::size_t>(at - bytes.begin());
}

// The length of an ID3v2 tag at the start of bytes.
std::size_t Id3v2Length(const Bytes& bytes) {
    return 10 + ((std::size_t{bytes[6]} << 21) | (std::size_t{bytes[7]} << 14) |
                 (std::size_t{bytes[8]} << 7) | bytes[9]);
}

// The Ogg page at page, signed again after a change.
void SignOggPage(Bytes& bytes, std::size_t page) {
    const std::size_t segments = bytes[page + 26];
    std::size_t length = 27 + segments;
    for (std::size_t k = 0; k < segments; ++k) length += bytes[page + 27 + k];
    PutLe32(bytes, page + 22, 0);
    std::uint32_t crc = 0;
    for (std::size_t i = page; i < page + length; ++i) {
        crc ^= std::uint32_t{bytes[i]} << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    PutLe32(bytes, page + 22, crc);
}

// Where each Ogg page of bytes starts.
std::vector<std::size_t> OggPages(const Bytes& bytes) {
    std::vector<std::size_t> pages;
    for (std::size_t page = 0; page + 27 <= bytes.size();) {
        pages.push_back(page);
        const std::size_t segments = bytes[page + 26];
        std::size_t length = 27 + segments;
        for (std::size_t k = 0; k < segments; ++k) length += bytes[page + 27 + k];
        page += length;
    }
    return pages;
}

class MediaWalkersTest : public ProbeTest {
  protected:
    // What walker gives the file laid between junk, hit at its first byte.
    WalkResult WalkAmongJunk(const Bytes& file, StructureWalker walker, std::size_t before = 1234) {
        return Walk(Concat({Junk(before, 7), file, Junk(777, 8)}), before, walker);
    }
};

struct Exact {
    const char* file;
    StructureWalker walker;
    const char* length;  // the file whose length the walk must give; nullptr: the file's own
};

TEST_F(MediaWalkersTest, RealFilesWalkToTheirExactLength) {
    const Exact cases[] = {
        {"vorbis.ogg", WalkOgg, nullptr},
        {"flac.ogg", WalkOgg, nullptr},
        {"theora.ogg", WalkOgg, nullptr},   // Theora and Vorbis multiplexed: both must end
        {"chained.ogg", WalkOgg, nullptr},  // both links: a chained file is one file
        {"tone.wma", WalkAsf, nullptr},
        {"streamed.wma", WalkAsf, nullptr},  // a broadcast file: packets to the end chunk
        {"clip.wmv", WalkAsf, nullptr},      // video, audio and a simple index
        {"tone.wma", WalkWma, nullptr},
        {"streamed.wma", WalkWma, nullptr},
        {"clip.wmv", WalkWmv, nullptr},
        {"tagged.mp3", WalkMp3, nullptr},
        {"plain.mp3", WalkMp3, nullptr},
        {"id3v1.mp3", WalkMp3, nullptr},
        {"bothtags.mp3", WalkMp3, nullptr},
        {"mpeg2.mp3", WalkMp3, nullptr},
        {"mpeg25.mp3", WalkMp3, nullptr},
        {"vbr.mp3", WalkMp3, nullptr},
        {"apetag.mp3", WalkMp3, nullptr},
        {"padded.mp3", WalkMp3, nullptr},
        {"apefooter.mp3", WalkMp3, nullptr},  // an APE tag with its footer alone
        {"twotags.mp3", WalkMp3, nullptr},    // a padded ID3v2 tag in front of another
        {"song.xm", WalkXm, nullptr},
        {"message.xm", WalkXm, nullptr},  // a song message chunk after the samples
        {"clip2.smk", WalkSmacker, nullptr},
        {"clip4.smk", WalkSmacker, nullptr},  // audio and a ring frame
        {"clip.bik", WalkBink, nullptr},
        {"clip.bk2", WalkBink, nullptr},
    };
    for (const Exact& c : cases) {
        SCOPED_TRACE(c.file);
        const std::size_t expected = Fixture(c.length != nullptr ? c.length : c.file).size();
        for (std::size_t before : {std::size_t{1234}, std::size_t{70001}}) {
            const WalkResult walked = WalkAmongJunk(Fixture(c.file), c.walker, before);
            EXPECT_EQ(walked.status, WalkStatus::Holds);
            EXPECT_EQ(walked.size, expected);
        }
    }
}

TEST_F(MediaWalkersTest, AChainedFileEndsWithItsLastWholeLinkAndASecondStreamsFirstPageIsNone) {
    const Bytes chained = Fixture("chained.ogg");
    const std::size_t second = Fixture("vorbis.ogg").size();
    const WalkResult link =
        Walk(Concat({Junk(500, 1), chained, Junk(300, 2)}), 500 + second, WalkOgg);
    EXPECT_EQ(link.status, WalkStatus::Holds);
    EXPECT_EQ(link.size, Fixture("link2.ogg").size());
    // A next link that does not hold (a damaged page) or is cut by the end of the source
    // leaves the file at the links before it.
    Bytes damaged = chained;
    damaged[second + 40] ^= 0xFF;
    for (const Bytes& source :
         {Concat({Junk(500, 1), damaged, Junk(300, 2)}),
          Concat({Junk(500, 1), Bytes(chained.begin(), chained.end() - 10)})}) {
        const WalkResult first = Walk(source, 500, WalkOgg);
        EXPECT_EQ(first.status, WalkStatus::Holds);
        EXPECT_EQ(first.size, second);
    }

    // The Vorbis stream's first page comes second in the multiplexed file: its own pages are
    // followed by the Theora stream's, which it never began.
    const Bytes theora = Fixture("theora.ogg");
    const std::vector<std::size_t> pages = OggPages(theora);
    ASSERT_GE(pages.size(), 3u);
    ASSERT_EQ(theora[pages[1] + 5], 0x02);
    EXPECT_EQ(Walk(theora, pages[1], WalkOgg).status, WalkStatus::DoesNotHold);
}

struct Broken {
    const char* what;
    const char* file;
    StructureWalker walker;
    std::function<void(Bytes&)> damage;
};

TEST_F(MediaWalkersTest, DamagedHeadersGiveNoFile) {
    auto set = [](std::size_t at, Bytes value) {
        return [=](Bytes& b) {
            std::copy(value.begin(), value.end(), b.begin() + static_cast<long>(at));
        };
    };
    const Broken cases[] = {
        // Ogg: each page's CRC, its fields, and the streams it belongs to.
        {"ogg: a byte of the second page changed, its CRC fails", "vorbis.ogg", WalkOgg,
         [](Bytes& b) { b[OggPages(b)[1] + 40] ^= 0x20; }},
        {"ogg: stream structure version 1", "vorbis.ogg", WalkOgg,
         [](Bytes& b) {
             b[4] = 1;
             SignOggPage(b, 0);
         }},
        {"ogg: an unknown header type bit", "vorbis.ogg", WalkOgg,
         [](Bytes& b) {
             b[5] = 0x0A;
             SignOggPage(b, 0);
         }},
        {"ogg: a page of a stream never begun", "vorbis.ogg", WalkOgg,
         [](Bytes& b) {
             std::size_t p = OggPages(b)[1];
             b[p + 14] ^= 1;
             SignOggPage(b, p);
         }},
        {"ogg: the last page does not end the stream, junk follows", "vorbis.ogg", WalkOgg,
         [](Bytes& b) {
             std::size_t p = OggPages(b).back();
             b[p + 5] &= 0x03;
             SignOggPage(b, p);
         }},
        {"ogg: a stream begun twice", "flac.ogg", WalkOgg,
         [](Bytes& b) {
             std::size_t p = OggPages(b)[1];
             b[p + 5] |= 0x02;
             SignOggPage(b, p);
         }},
        // ASF: the header's objects, the data object, the packets.
        {"asf: a reserved byte of the header object", "tone.wma", WalkAsf, set(29, {0x03})},
        {"asf: the header's objects do not fill it", "tone.wma", WalkAsf,
         [](Bytes& b) { PutLe32(b, 16, Le32At(b, 16) + 8); }},
        {"asf: the data object's file id differs", "tone.wma", WalkAsf,
         [](Bytes& b) { b[Le32At(b, 16) + 30] ^= 0xFF; }},
        {"asf: the data object holds a packet more than it counts", "tone.wma", WalkAsf,
         [](Bytes& b) {
             std::size_t d = Le32At(b, 16);
             PutLe32(b, d + 40, Le32At(b, d + 40) + 1);
         }},
        {"asf: a streamed file's first packet without its opening bytes", "streamed.wma", WalkAsf,
         [](Bytes& b) { b[Le32At(b, 16) + 50] = 0x00; }},
        {"asf: no data object after the header", "clip.wmv", WalkAsf,
         [](Bytes& b) { b[Le32At(b, 16)] ^= 0xFF; }},
        {"asf: packets of different sizes", "tone.wma", WalkAsf,
         [](Bytes& b) {
             std::size_t p = Find(b, {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11});
             PutLe32(b, p + 96, Le32At(b, p + 96) + 1);
         }},
        {"wma: a file with a video stream", "clip.wmv", WalkWma, [](Bytes&) {}},
        {"wmv: a file without one", "tone.wma", WalkWmv, [](Bytes&) {}},
        // MP3: the tag header, and the frames.
        {"mp3: a tag size byte above 7F", "tagged.mp3", WalkMp3, set(7, {0x80})},
        {"mp3: ID3 version 5", "tagged.mp3", WalkMp3, set(3, {0x05})},
        {"mp3: an ID3v2.3 flag that does not exist", "tagged.mp3", WalkMp3,
         set(3, {0x03, 0x00, 0x01})},
        {"mp3: no frame where the tag ends", "tagged.mp3", WalkMp3,
         [](Bytes& b) { b[Id3v2Length(b)] = 0x00; }},
        {"mp3: three frames without a tag, then other bytes", "plain.mp3", WalkMp3,
         [](Bytes& b) {
             std::size_t at = 0;
             for (int k = 0; k < 3; ++k) at += 208 + ((b[at + 2] >> 1) & 1);
             b[at] = 0x00;
         }},
        {"mp3: a reserved sample rate", "plain.mp3", WalkMp3, set(2, {0x5C})},
        // XM: the header, a pattern, an instrument.
        {"xm: version 1.05", "song.xm", WalkXm, set(58, {0x05, 0x01})},
        {"xm: no channels", "song.xm", WalkXm, set(68, {0x00, 0x00})},
        {"xm: 300 patterns", "song.xm", WalkXm, set(70, {0x2C, 0x01})},
        {"xm: a pattern packed another way", "song.xm", WalkXm, set(336 + 4, {0x01})},
        {"xm: pattern data longer than its rows can hold", "song.xm", WalkXm,
         set(336 + 7, {0xFF, 0xFF})},
        {"xm: an instrument header too short", "song.xm", WalkXm,
         [](Bytes& b) {
             std::size_t at = 336 + 9 + (b[343] | (b[344] << 8)) + 9;
             PutLe32(b, at, 12);
         }},
        {"xm: a sample header too short", "song.xm", WalkXm,
         [](Bytes& b) {
             std::size_t at = 336 + 9 + (b[343] | (b[344] << 8)) + 9;
             PutLe32(b, at + 29, 4);
         }},
        // Smacker: the header and each frame's chunks.
        {"smk: SMK3", "clip4.smk", WalkSmacker, set(3, {'3'})},
        {"smk: width 0", "clip4.smk", WalkSmacker, set(4, {0, 0, 0, 0})},
        {"smk: no frames", "clip2.smk", WalkSmacker, set(12, {0, 0, 0, 0})},
        {"smk: an unknown flag", "clip4.smk", WalkSmacker, set(20, {0x11})},
        {"smk: audio for a track the header has not", "clip4.smk", WalkSmacker,
         [](Bytes& b) { b[104 + 4 * 5 + 1] = 0x04; }},
        {"smk: an audio chunk longer than its frame", "clip4.smk", WalkSmacker,
         [](Bytes& b) { PutLe32(b, 104 + 5 * 5 + 4 + 4, 0xFFFF); }},
        {"smk: a palette longer than its frame", "clip2.smk", WalkSmacker,
         [](Bytes& b) { b[104 + 5 * 5 + 4] = 0xFF; }},
        // Bink: the header and the frame index, which must agree with the size field.
        {"bik: no frames", "clip.bik", WalkBink, set(8, {0, 0, 0, 0})},
        {"bik: width 0", "clip.bik", WalkBink, set(20, {0, 0, 0, 0})},
        {"bik: a frame rate divided by 0", "clip.bik", WalkBink, set(32, {0, 0, 0, 0})},
        {"bik: the size field says more than the index", "clip.bik", WalkBink,
         [](Bytes& b) { PutLe32(b, 4, Le32At(b, 4) + 4); }},
        {"bik: the first frame inside the index", "clip.bik", WalkBink,
         [](Bytes& b) { PutLe32(b, 56, Le32At(b, 56) - 8); }},
        {"bik: frame offsets that do not rise", "clip.bik", WalkBink,
         [](Bytes& b) { PutLe32(b, 60, Le32At(b, 64)); }},
        {"bik: an audio packet longer than its frame", "clip.bik", WalkBink,
         [](Bytes& b) { PutLe32(b, Le32At(b, 56) & ~1u, 0xFFFF); }},
        {"bk2: 300 audio tracks", "clip.bk2", WalkBink, set(40, {0x2C, 0x01})},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = Fixture(c.file);
        c.damage(file);
        EXPECT_EQ(WalkAmongJunk(file, c.walker).status, WalkStatus::DoesNotHold);
    }
}

struct Cut {
    const char* file;
    StructureWalker walker;
    std::size_t kept;  // bytes of the file before the source ends
    WalkStatus status;
};

TEST_F(MediaWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestOrNothing) {
    const Cut cases[] = {
        {"vorbis.ogg", WalkOgg, 2000, WalkStatus::CutAtEnd},    // inside a page
        {"theora.ogg", WalkOgg, 27 + 1, WalkStatus::CutAtEnd},  // inside the first page
        {"clip.wmv", WalkAsf, 5000, WalkStatus::CutAtEnd},      // inside the data
        {"tone.wma", WalkAsf, 200, WalkStatus::CutAtEnd},       // inside the header
        {"tagged.mp3", WalkMp3, 2000, WalkStatus::CutAtEnd},
        {"plain.mp3", WalkMp3, 1500, WalkStatus::CutAtEnd},
        // Frames alone are believed only when several follow each other.
        {"plain.mp3", WalkMp3, 500, WalkStatus::DoesNotHold},
        // A tag and no frame: the tag's size alone is not a file.
        {"tagged.mp3", WalkMp3, 15, WalkStatus::DoesNotHold},
        {"song.xm", WalkXm, 1200, WalkStatus::CutAtEnd},  // inside an instrument
        {"song.xm", WalkXm, 400, WalkStatus::CutAtEnd},   // inside the patterns
        {"clip4.smk", WalkSmacker, 1000, WalkStatus::CutAtEnd},
        {"clip.bik", WalkBink, 400, WalkStatus::CutAtEnd},
        {"clip.bik", WalkBink, 30, WalkStatus::DoesNotHold},  // inside the header
    };
    for (const Cut& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " cut to " + std::to_string(c.kept));
        const Bytes file = Fixture(c.file);
        ASSERT_LT(c.kept, file.size());
        const Bytes source =
            Concat({Junk(3000, 3), Bytes(file.begin(), file.begin() + static_cast<long>(c.kept))});
        const WalkResult walked = Walk(source, 3000, c.walker);
        EXPECT_EQ(walked.status, c.status);
        if (c.status == WalkStatus::CutAtEnd) EXPECT_EQ(walked.size, c.kept);
    }
}

TEST_F(MediaWalkersTest, StraySignaturesInRandomBytesGiveNoFile) {
    // Random bytes with signatures laid in them: MPEG frame headers alone and in runs of
    // three, and each kind's first bytes.
    Bytes source = Junk(1 << 20, 11);
    std::mt19937 random(12);
    const Bytes frame = {0xFF, 0xFB, 0x90, 0x64};
    std::vector<std::size_t> hits;
    for (int k = 0; k < 300; ++k) {
        std::size_t at = random() % (source.size() - 2000);
        std::copy(frame.begin(), frame.end(), source.begin() + static_cast<long>(at));
        if (k % 3 == 0) {
            // Two more frames where the first one's length (417 bytes) puts them.
            std::copy(frame.begin(), frame.end(), source.begin() + static_cast<long>(at + 417));
            std::copy(frame.begin(), frame.end(), source.begin() + static_cast<long>(at + 834));
        }
        hits.push_back(at);
    }
    for (std::size_t at = 0; at + 1 < source.size(); ++at) {
        if (source[at] == 0xFF && (source[at + 1] & 0xE0) == 0xE0) hits.push_back(at);
    }
    HitContext hit = HitAt(source, 0, "");
    for (std::size_t at : hits) {
        SCOPED_TRACE(at);
        hit.hitOffset = at;
        WalkReader reader(hit);
        ASSERT_EQ(WalkMp3(reader).status, WalkStatus::DoesNotHold);
    }

    const std::pair<Bytes, StructureWalker> heads[] = {
        {{'O', 'g', 'g', 'S', 0, 2}, WalkOgg},
        {{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9}, WalkAsf},
        {{'I', 'D', '3', 3, 0}, WalkMp3},
        {{'E', 'x', 't', 'e', 'n', 'd', 'e', 'd', ' ', 'M'}, WalkXm},
        {{'S', 'M', 'K', '2'}, WalkSmacker},
        {{'B', 'I', 'K', 'i'}, WalkBink},
        {{'K', 'B', '2', 'j'}, WalkBink},
    };
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        Bytes stray = Junk(400000, 100 + seed);
        for (std::size_t k = 0; k < std::size(heads); ++k) {
            std::copy(heads[k].first.begin(), heads[k].first.end(),
                      stray.begin() + static_cast<long>(5000 + 50000 * k));
        }
        HitContext strayHit = HitAt(stray, 0, "");
        for (std::size_t k = 0; k < std::size(heads); ++k) {
            strayHit.hitOffset = 5000 + 50000 * k;
            WalkReader reader(strayHit);
            EXPECT_EQ(heads[k].second(reader).status, WalkStatus::DoesNotHold)
                << "signature " << k << ", seed " << seed;
        }
    }
}

// A whole search with the untagged MPEG frames row: every frame of its own file matches its
// signature.
using MpegFramesSearchTest = SearchTest;

TEST_F(MpegFramesSearchTest, InnerFrameHitsAreSkippedOnlyWithTheKey) {
    const Bytes plain = Fixture("plain.mp3");
    WriteBytes(source, Concat({Junk(4000, 21), plain, Junk(3000, 22)}));
    auto row = [](const char* innerhits) {
        std::string text = Section("MPA", "Audio", "FF FB", "--");
        text.insert(text.size() - 1, std::string("structure=mp3\n") + innerhits);
        return text;
    };

    LoadCatalogue(row("innerhits=skip\n"));
    host.SelectAll();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"File0001.mpa"});
    EXPECT_EQ(Output("File0001.mpa"), plain);

    // Without the key each frame that still has several after it is a file of its own.
    std::filesystem::remove_all(destination);
    std::filesystem::create_directory(destination);
    LoadCatalogue(row(""));
    host.SelectAll();
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> names = Outputs();
    ASSERT_GT(names.size(), 4u);
    EXPECT_EQ(Output(names[0]), plain);
    for (std::size_t k = 1; k < names.size(); ++k) {
        const Bytes inner = Output(names[k]);
        ASSERT_LT(inner.size(), plain.size()) << names[k];
        EXPECT_TRUE(
            std::equal(inner.begin(), inner.end(), plain.end() - static_cast<long>(inner.size())))
            << names[k] << " is not the rest of the file from a frame";
    }
}

// A frames row passes over hits inside files an earlier row of its extension wrote (the
// frames of a tagged file), in one read as kind by kind; a row of another extension, or
// one without the key, does not.
TEST_F(MpegFramesSearchTest, FramesInsideAFileAnEarlierRowWroteAreNoFilesOfTheirOwn) {
    const Bytes tagged = Fixture("tagged.mp3");
    const Bytes plain = Fixture("plain.mp3");
    WriteBytes(source, Concat({Junk(4000, 23), tagged, Junk(3000, 24), plain, Junk(100, 25)}));
    auto frames = [](const char* name, const char* extension, bool skip) {
        std::string text = Section(name, "Audio", "FF FB", "--");
        text.insert(text.size() - 1, std::string("structure=mp3\nextension=") + extension + "\n" +
                                         (skip ? "innerhits=skip\n" : ""));
        return text;
    };
    const std::string id3 = [] {
        std::string text = Section("MP3", "Audio", "49 44 33", "--");
        text.insert(text.size() - 1, "structure=mp3\n");
        return text;
    }();
    for (const SearchMode mode : {SearchMode::OneRead, SearchMode::PerKind}) {
        SCOPED_TRACE(mode == SearchMode::OneRead ? "one read" : "per kind");
        ModeOptions options;
        options.mode = mode;

        LoadCatalogue(id3 + frames("MPA", "mp3", true));
        ModeRun run = RunInMode(host, source, destination, {0, 1}, options);
        EXPECT_EQ(run.result.outcome, SearchOutcome::Finished);
        EXPECT_EQ(run.files, (std::map<std::string, Bytes>{{"File0001.mp3", tagged},
                                                           {"File0002.mp3", plain}}));

        // Files of another extension, and a row without the key, leave the frames their hits.
        for (const std::string& catalogue :
             {id3 + frames("MPA", "mpa", true), id3 + frames("MPA", "mp3", false)}) {
            LoadCatalogue(catalogue);
            run = RunInMode(host, source, destination, {0, 1}, options);
            EXPECT_GT(run.files.size(), 2u);
        }
    }
}

TEST(MediaWalkersCarvingTest, AContainerOfRealFilesComesBackByteForByte) {
    const char* const members[] = {
        "chained.ogg", "tagged.mp3", "vorbis.ogg", "tone.wma",     "plain.mp3",    "song.xm",
        "clip2.smk",   "flac.ogg",   "id3v1.mp3",  "clip.wmv",     "clip4.smk",    "bothtags.mp3",
        "clip.bik",    "theora.ogg", "mpeg2.mp3",  "message.xm",   "clip.bk2",     "vbr.mp3",
        "apetag.mp3",  "mpeg25.mp3", "padded.mp3", "streamed.wma", "apefooter.mp3"};
    Bytes container;
    std::map<std::string, std::vector<Bytes>> expected;
    std::uint32_t seed = 40;
    for (const char* name : members) {
        const Bytes junk = Junk(1000 + 37 * seed, seed);
        ++seed;
        container.insert(container.end(), junk.begin(), junk.end());
        const Bytes file = Fixture(name);
        container.insert(container.end(), file.begin(), file.end());
        const std::string kind = std::filesystem::path(name).extension().string().substr(1);
        if (kind == "mp3") {
            // The ID3 row takes tagged files whole; the frames rows, by version, every run of
            // MPEG frames without a tag, and nothing inside a file the ID3 row wrote.
            const bool tagged = file[0] == 'I';
            if (tagged) {
                expected["mp3"].push_back(file);
            } else {
                std::size_t frames = 0;
                while (file[frames] == 0) ++frames;
                const char* row = file[frames + 1] == 0xFB   ? "mpa"
                                  : file[frames + 1] == 0xF3 ? "m2a"
                                                             : "m25";
                expected[row].push_back(file);
            }
        } else if (kind == "smk") {
            expected[file[3] == '4' ? "smk4" : "smk"].push_back(file);
        } else {
            expected[kind].push_back(file);
        }
    }
    const Bytes end = Junk(5000, 99);
    container.insert(container.end(), end.begin(), end.end());

    TempDir dir;
    WriteBytes(dir / "container.bin", container);
    // The rows in catalogue order with the extension each writes: the frames rows write
    // .mp3 files and SMK4 .smk files, numbered on from the files of the rows before them.
    const std::pair<const char*, const char*> rows[] = {
        {"ogg", "ogg"}, {"wma", "wma"},  {"mp3", "mp3"}, {"mpa", "mp3"},
        {"m2a", "mp3"}, {"m25", "mp3"},  {"xm", "xm"},   {"wmv", "wmv"},
        {"smk", "smk"}, {"smk4", "smk"}, {"bik", "bik"}, {"bk2", "bk2"}};
    std::string kinds;
    for (const auto& [row, extension] : rows)
        kinds += (kinds.empty() ? "" : ",") + std::string(row);
    for (const auto& [row, files] : expected) {
        EXPECT_TRUE(std::any_of(std::begin(rows), std::end(rows), [&](const auto& r) {
            return row == r.first;
        })) << row;
    }
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds", kinds,
                                  (dir / "container.bin").string(), (dir / "out").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::map<std::string, std::size_t> written;
    std::vector<std::string> names;
    std::size_t total = 0;
    for (const auto& [row, extension] : rows) {
        for (const Bytes& file : expected[row]) {
            char name[32];
            std::snprintf(name, sizeof name, "File%04zu.%s", ++written[extension], extension);
            names.emplace_back(name);
            EXPECT_EQ(ReadBytes(dir / "out" / name), file) << row << ": " << name;
            ++total;
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListNames(dir / "out"), names);
    EXPECT_EQ(run.out, "Operation finished.\nFound: " + std::to_string(total) + " file(s).\n");
}

}  // namespace
}  // namespace vantrelo::testing
