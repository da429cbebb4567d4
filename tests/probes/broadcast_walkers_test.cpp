// The transport stream, program stream, Flash video and Flash movie walkers on files ffmpeg
// wrote (tests/fixtures/walkers/broadcast/make_fixtures.sh): each file's exact length from
// junk around it and the type it names, broken headers refused, files cut by the end of the
// source, a stray sync byte after a stream, stray signatures in random bytes and in real
// binaries, damaged copies, and the fixtures carved from a tar through vantrelo-cli.
#include "decoders/stream_decoder.h"
#include "walk_in_place.h"
#include "walker_checks.h"

namespace vantrelo::testing {
namespace {

const std::vector<Walked> kFixtures = {
    {"sdt_first.ts", WalkMpegTs},     {"pat_first.ts", WalkMpegTs},
    {"h264.ts", WalkMpegTs},          {"sdt_first.m2ts", WalkMpegTs},
    {"pat_first.m2ts", WalkMpegTs},   {"mpeg1.mpg", WalkMpegPs},
    {"mpeg2.vob", WalkMpegPs},        {"svcd.mpg", WalkMpegPs},
    {"sorenson.flv", WalkFlv},        {"h264.flv", WalkFlv},
    {"plain.swf", WalkSwf},           {"zlib.swf", WalkSwf},
};

// The fixtures, with the LZMA movie where the build can decode it (Windows has no liblzma).
std::vector<Walked> Fixtures() {
    std::vector<Walked> fixtures = kFixtures;
    if (CanDecode(Codec::Lzma)) fixtures.push_back({"lzma.swf", WalkSwf});
    return fixtures;
}


class BroadcastWalkersTest : public WalkerChecks {
  protected:
    BroadcastWalkersTest() : WalkerChecks("broadcast") {}
};

TEST_F(BroadcastWalkersTest, EachRealFileIsWalkedToItsLastByte) {
    ExpectEachWalkedWhole(Fixtures());
}

// A build without liblzma cannot tell where an LZMA movie's data ends: no file.
TEST_F(BroadcastWalkersTest, AnLzmaFlashMovieGivesNoFileWithoutLiblzma) {
    if (CanDecode(Codec::Lzma)) GTEST_SKIP() << "this build decodes LZMA";
    EXPECT_EQ(Walk(Between(40, Fixture("lzma.swf"), 100), 40, WalkSwf).status,
              WalkStatus::DoesNotHold);
}

TEST_F(BroadcastWalkersTest, EachFileNamesItsType) {
    const std::pair<const char*, const char*> types[] = {
        {"sdt_first.ts", "ts"}, {"pat_first.m2ts", "m2ts"}, {"mpeg2.vob", "mpg"},
        {"mpeg1.mpg", "mpg"},   {"h264.flv", "flv"},        {"lzma.swf", "swf"},
        {"zlib.swf", "swf"},
    };
    for (const Walked& w : Fixtures()) {
        const Bytes file = Fixture(w.fixture);
        const WalkResult result = Walk(Between(40, file, 100), 40, w.walker);
        ASSERT_NE(result.extension, nullptr) << w.fixture;
        for (const auto& [name, type] : types) {
            if (std::string(name) == w.fixture) EXPECT_STREQ(result.extension, type) << name;
        }
    }
}

// A transport stream's last packet is followed by bytes whose sync place holds 47: the
// stream ends at its own last packet, whether the stray packet's header says nothing that
// follows or the bytes after it are in step too by chance only once.
TEST_F(BroadcastWalkersTest, AStraySyncByteAfterAStreamIsNoPacketOfIt) {
    for (const char* name : {"pat_first.ts", "sdt_first.m2ts"}) {
        SCOPED_TRACE(name);
        const Bytes file = Fixture(name);
        const std::size_t sync = std::string(name).ends_with(".m2ts") ? 4 : 0;
        Bytes after = Junk(4000, 9);
        after[sync] = 0x47;
        after[sync + 1] = 0x05;  // a PID the stream never had
        after[sync + 3] = 0x17;
        after[sync + 188 + (sync != 0 ? 4 : 0)] = 0x00;
        const WalkResult result = Walk(Concat({Junk(300, 8), file, after}), 300, WalkMpegTs);
        EXPECT_EQ(result.status, WalkStatus::Holds);
        EXPECT_EQ(result.size, file.size());
    }
}

// Files laid back to back, as on a disk whose blocks they fill: each stream ends where the
// next one's first table (its counter at 0 again) or first pack (its clock back at the
// start) begins.
TEST_F(BroadcastWalkersTest, StreamsBackToBackEndWhereEachEnds) {
    const std::pair<const char*, const char*> pairs[] = {
        {"sdt_first.m2ts", "pat_first.m2ts"}, {"pat_first.m2ts", "sdt_first.m2ts"},
        {"sdt_first.ts", "sdt_first.ts"},     {"h264.ts", "pat_first.ts"},
        {"mpeg2.vob", "mpeg1.mpg"},           {"svcd.mpg", "mpeg2.vob"},
        {"mpeg1.mpg", "mpeg1.mpg"},
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first) + " then " + second);
        const Bytes a = Fixture(first);
        const StructureWalker walker = std::string(first).ends_with("ts") ? WalkMpegTs : WalkMpegPs;
        const WalkResult walked =
            Walk(Concat({Junk(100, 1), a, Fixture(second), Junk(100, 2)}), 100, walker);
        EXPECT_EQ(walked.status, WalkStatus::Holds);
        EXPECT_EQ(walked.size, a.size());
    }
}

// A table whose CRC does not hold is no stream's first packet; a stream that has fewer
// packets than it takes to tell it from stray bytes is none either.
TEST_F(BroadcastWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes pat = Fixture("pat_first.ts");
    const Bytes swf = Fixture("plain.swf");
    const Bytes flv = Fixture("sorenson.flv");
    const auto flip = [](const Bytes& b, std::size_t at) {
        return std::pair<std::size_t, std::uint8_t>{at, static_cast<std::uint8_t>(b[at] ^ 0x01)};
    };
    ExpectBrokenGiveNoFile({
        {"ts: the programme table's CRC", "pat_first.ts", {flip(pat, 15)}, WalkMpegTs},
        {"ts: the second packet out of step", "pat_first.ts", {{188, 0x46}}, WalkMpegTs},
        {"ts: the section one byte longer", "pat_first.ts", {{7, 0x0E}}, WalkMpegTs},
        {"m2ts: the service table's CRC", "sdt_first.m2ts", {{20, 0x55}}, WalkMpegTs},
        {"mpg: a pack's marker bit", "mpeg1.mpg", {{4, 0x20}}, WalkMpegPs},
        {"mpg: a mux rate of 0", "mpeg1.mpg", {{9, 0x80}, {10, 0x00}, {11, 0x01}}, WalkMpegPs},
        {"vob: an MPEG-2 pack's marker bit", "mpeg2.vob", {{6, 0x00}}, WalkMpegPs},
        {"vob: no start code after the pack", "mpeg2.vob", {{16, 0x02}}, WalkMpegPs},
        {"flv: version 2", "sorenson.flv", {{3, 2}}, WalkFlv},
        {"flv: a reserved flag", "sorenson.flv", {{4, 0x85}}, WalkFlv},
        {"flv: the first previous-tag size not 0", "sorenson.flv", {{12, 1}}, WalkFlv},
        {"flv: the first tag's size after it one off", "sorenson.flv",
         {flip(flv, 13 + 11 + ((flv[14] << 16) | (flv[15] << 8) | flv[16]) + 3)}, WalkFlv},
        {"swf: the length one short", "plain.swf", {{4, static_cast<std::uint8_t>(swf[4] - 1)}},
         WalkSwf},
        {"swf: version 0", "plain.swf", {{3, 0}}, WalkSwf},
        {"swf: zlib data damaged", "zlib.swf", {{200, 0x55}, {201, 0xAA}}, WalkSwf},
        {"swf: the zlib movie's length one off", "zlib.swf", {{4, 0x3D}}, WalkSwf},
        {"swf: LZMA properties out of range", "lzma.swf", {{12, 225}}, WalkSwf},
        {"swf: the LZMA movie's length one off", "lzma.swf", {{4, 0x3D}}, WalkSwf},
    });
    // A stream of three packets, its table's CRC holding, is too short to be told from
    // stray bytes.
    const WalkResult short_ = Walk(
        Concat({Junk(50, 1), Bytes(pat.begin(), pat.begin() + 3 * 188), Junk(500, 2)}), 50,
        WalkMpegTs);
    EXPECT_EQ(short_.status, WalkStatus::DoesNotHold);
}

// A stream cut at a packet's or a pack's end is a shorter stream: it holds, to the cut; cut
// inside one, it gives the rest.
TEST_F(BroadcastWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    std::vector<Walked> cutInside;
    for (const Walked& w : Fixtures()) {
        if (!std::string(w.fixture).ends_with(".mpg") && !std::string(w.fixture).ends_with(".vob") &&
            std::string(w.fixture) != "sdt_first.m2ts") {
            cutInside.push_back(w);
        }
    }
    ExpectCutFilesGiveTheRest(cutInside, 20);
    struct Cut {
        const char* name;
        StructureWalker walker;
        std::size_t kept;
        WalkStatus status;
    };
    for (const Cut& c : {Cut{"sdt_first.ts", WalkMpegTs, 188 * 30, WalkStatus::Holds},
                         Cut{"sdt_first.m2ts", WalkMpegTs, 192 * 40, WalkStatus::Holds},
                         Cut{"sdt_first.m2ts", WalkMpegTs, 192 * 40 + 7, WalkStatus::CutAtEnd},
                         Cut{"mpeg2.vob", WalkMpegPs, 4096, WalkStatus::Holds},
                         Cut{"mpeg1.mpg", WalkMpegPs, 5000, WalkStatus::CutAtEnd},
                         Cut{"svcd.mpg", WalkMpegPs, 30000, WalkStatus::CutAtEnd}}) {
        SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(c.kept));
        Bytes file = Fixture(c.name);
        file.resize(c.kept);
        const WalkResult result = Walk(Concat({Junk(300, 5), file}), 300, c.walker);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.size, file.size());
    }
}

TEST_F(BroadcastWalkersTest, StraySignaturesInRandomBytesAndRealBinariesGiveNoFile) {
    ExpectStraysGiveNoFile({
        {"ts", {{0, {0x47, 0x40, 0x00, 0x10, 0x00, 0x00, 0xB0, 0x0D}}}, WalkMpegTs},
        {"ts, in step once", {{0, {0x47, 0x40, 0x00, 0x10, 0x00}}, {188, {0x47}}}, WalkMpegTs},
        {"m2ts", {{4, {0x47, 0x40, 0x11, 0x10, 0x00, 0x42, 0xF0}}, {196, {0x47}}}, WalkMpegTs},
        {"mpg",
         {{0, {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x1B, 0x91}}},
         WalkMpegPs},
        {"mpg, a packet after it",
         {{0, {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3,
               0xF8, 0x00, 0x00, 0x01, 0xE0}}},
         WalkMpegPs},
        {"flv", {{0, {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0}}}, WalkFlv},
        {"swf", {{0, {'F', 'W', 'S', 10, 0x40, 0x00, 0x00, 0x00}}}, WalkSwf},
        // A movie of 1 GiB whose one tag runs past the source: no movie cut short, but a
        // stray header (it once gave the rest of the source).
        {"swf, a tag past the source",
         {{0, {'F', 'W', 'S', 10, 0, 0, 0, 0x40, 0x08, 0x00, 0, 0x18, 1, 0, 0x7F, 0x02, 0, 0, 0,
               0x10}}},
         WalkSwf},
        {"swf, zlib", {{0, {'C', 'W', 'S', 10, 0x40, 0x10, 0x00, 0x00, 0x78, 0xDA}}}, WalkSwf},
        {"swf, LZMA", {{0, {'Z', 'W', 'S', 13, 0x40, 0x10, 0, 0, 0, 4, 0, 0, 0x5D, 0, 0, 1, 0}}},
         WalkSwf},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        EXPECT_TRUE(FilesAtTags(binary, "G@", 0, WalkMpegTs).empty());
        EXPECT_TRUE(FilesAtTags(binary, std::string("\0\0\1\xBA", 4), 0, WalkMpegPs).empty());
        EXPECT_TRUE(FilesAtTags(binary, "FLV\x01", 0, WalkFlv).empty());
        EXPECT_TRUE(FilesAtTags(binary, "WS", 1, WalkSwf).empty());
    }
}

TEST_F(BroadcastWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(Fixtures(), 2028, 200);
}

TEST(BroadcastCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    // The zlib and LZMA rows' files number on from the plain row's.
    ExpectCarvedFromTar("broadcast", "broadcast.tar", "ts,m2ts,mpg,flv,swf",
                        {{"ts", {"h264.ts", "pat_first.ts", "sdt_first.ts"}},
                         {"m2ts", {"pat_first.m2ts", "sdt_first.m2ts"}},
                         {"mpg", {"mpeg1.mpg", "mpeg2.vob", "svcd.mpg"}},
                         {"flv", {"h264.flv", "sorenson.flv"}},
                         {"swf", CanDecode(Codec::Lzma)
                                     ? std::vector<std::string>{"plain.swf", "zlib.swf", "lzma.swf"}
                                     : std::vector<std::string>{"plain.swf", "zlib.swf"}}});
}

}  // namespace
}  // namespace vantrelo::testing
