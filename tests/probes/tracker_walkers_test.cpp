// The tracker module walkers (mod, s3m, it) on modules written by
// tests/fixtures/walkers/tracker/make_fixtures.py: each module's exact length from junk
// around it, broken headers refused, modules cut by the end of the source, stray tags in
// random bytes and in real binaries, and the it modules carved from a tar through
// vantrelo-cli with the shipped catalogue. The mod and s3m walks start at the file's first
// byte, before the tag they are known by.
#include "walk_in_place.h"
#include "walker_checks.h"

namespace vantrelo::testing {
namespace {

std::uint32_t Le16(const Bytes& b, std::size_t at) {
    return b[at] | std::uint32_t{b[at + 1]} << 8;
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

const std::vector<Walked> kFixtures = {
    {"four.mod", WalkMod},         {"six.mod", WalkMod},          {"eight.mod", WalkMod},
    {"startrekker.mod", WalkMod},  {"twelve.mod", WalkMod},       {"plain.s3m", WalkS3m},
    {"wide.s3m", WalkS3m},         {"pattern_last.s3m", WalkS3m}, {"samples.it", WalkIt},
    {"instruments.it", WalkIt},    {"message.it", WalkIt},        {"extended.it", WalkIt},
    {"trimmed_rows.s3m", WalkS3m}, {"padded.s3m", WalkS3m},
};

class TrackerWalkersTest : public WalkerChecks {
  protected:
    TrackerWalkersTest() : WalkerChecks("tracker") {}
};

TEST_F(TrackerWalkersTest, EachModuleIsWalkedToItsLastByte) {
    ExpectEachWalkedWhole(kFixtures);
}

// What the fixtures above rest on, and an it's extension blocks, which end at the last field
// known to be theirs.
TEST_F(TrackerWalkersTest, TheLastPartDecidesTheEnd) {
    // A mod stores the patterns its whole order list names, past the song's length too.
    const Bytes four = Fixture("four.mod");
    ASSERT_EQ(four[950], 3);
    ASSERT_EQ(four[952 + 3], 2);
    // An s3m whose last part is a pattern ends with that pattern's last row.
    ASSERT_EQ(Fixture("pattern_last.s3m").back(), 0);

    // An s3m whose writer cut the last bytes of its first pattern's rows (the length 3 short,
    // ending inside the last row's cell) is still whole: its other pattern ends it.
    Bytes trimmed = Fixture("trimmed_rows.s3m");
    const std::size_t first = 16 * Le16(trimmed, 96 + Le16(trimmed, 32) + 2 * Le16(trimmed, 34));
    trimmed[first] = static_cast<std::uint8_t>(trimmed[first] - 3);
    WalkResult cut = Walk(Between(10, trimmed, 100), 10, WalkS3m);
    EXPECT_EQ(cut.status, WalkStatus::Holds);
    EXPECT_EQ(cut.size, trimmed.size());

    // The silence after an s3m's last sample is its own; zeros there are a container's.
    Bytes padded = Fixture("padded.s3m");
    ASSERT_EQ(padded.back(), 0x80);
    std::fill(padded.end() - 4, padded.end(), 0);
    WalkResult unpadded = Walk(Between(10, padded, 100), 10, WalkS3m);
    EXPECT_EQ(unpadded.status, WalkStatus::Holds);
    EXPECT_EQ(unpadded.size, padded.size() - 4);

    Bytes extended = Fixture("extended.it");
    const std::string text(extended.begin(), extended.end());
    const std::size_t songProperties = text.find("STPM");
    ASSERT_NE(songProperties, std::string::npos);
    const Bytes followedByText =
        Concat({extended, {'A', 'B', 'C', 'D', 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}});
    WalkResult result = Walk(Between(10, followedByText, 100), 10, WalkIt);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, extended.size());
    extended.resize(songProperties);
    result = Walk(Between(10, extended, 100), 10, WalkIt);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, extended.size());
}

TEST_F(TrackerWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes s3m = Fixture("plain.s3m");
    const std::size_t s3mPointers = 96 + Le16(s3m, 32);
    const std::size_t s3mInstrument = 16 * Le16(s3m, s3mPointers);
    const std::size_t s3mPattern = 16 * Le16(s3m, s3mPointers + 2 * Le16(s3m, 34));
    const Bytes it = Fixture("instruments.it");
    const std::size_t itInstrument = Le32(it, 192 + Le16(it, 32));
    const std::size_t itSamples = 192 + Le16(it, 32) + 4 * Le16(it, 34);
    const std::size_t itSample = Le32(it, itSamples + 4);  // the second: compressed
    ASSERT_EQ(it[itSample + 18] & 8, 8);
    const std::size_t itData = Le32(it, itSample + 72);
    const std::size_t itPattern = Le32(it, itSamples + 4 * Le16(it, 36));
    ExpectBrokenGiveNoFile({
        {"mod: no tag", "four.mod", {{1080, 'X'}}, WalkMod},
        {"mod: the tag 0CHN",
         "four.mod",
         {{1080, '0'}, {1081, 'C'}, {1082, 'H'}, {1083, 'N'}},
         WalkMod},
        {"mod: the tag 40CH", "twelve.mod", {{1080, '4'}, {1081, '0'}}, WalkMod},
        {"mod: a song of no orders", "four.mod", {{950, 0}}, WalkMod},
        {"mod: a song of 129 orders", "four.mod", {{950, 129}}, WalkMod},
        {"mod: pattern 128 in the orders", "four.mod", {{953, 128}}, WalkMod},
        {"mod: a fine tune of 16", "four.mod", {{20 + 24, 16}}, WalkMod},
        {"mod: a volume of 65", "four.mod", {{20 + 30 + 25, 65}}, WalkMod},
        {"s3m: no 1A at 28", "plain.s3m", {{28, 0}}, WalkS3m},
        {"s3m: type 17", "plain.s3m", {{29, 17}}, WalkS3m},
        {"s3m: SCRN for SCRM", "plain.s3m", {{47, 'N'}}, WalkS3m},
        {"s3m: sample format 3", "plain.s3m", {{42, 3}}, WalkS3m},
        {"s3m: 300 orders", "plain.s3m", {{32, 0x2C}, {33, 1}}, WalkS3m},
        {"s3m: an instrument inside the header",
         "plain.s3m",
         {{s3mPointers, 1}, {s3mPointers + 1, 0}},
         WalkS3m},
        {"s3m: an instrument of type 9", "plain.s3m", {{s3mInstrument, 9}}, WalkS3m},
        {"s3m: a sample without SCRS", "plain.s3m", {{s3mInstrument + 76, 'X'}}, WalkS3m},
        {"s3m: a volume of 65", "plain.s3m", {{s3mInstrument + 28, 65}}, WalkS3m},
        {"s3m: rows longer than their pattern",
         "plain.s3m",
         {{s3mPattern, 4}, {s3mPattern + 1, 0}},
         WalkS3m},
        {"it: IMPN", "instruments.it", {{3, 'N'}}, WalkIt},
        {"it: 1,025 orders", "instruments.it", {{32, 1}, {33, 4}}, WalkIt},
        {"it: 256 instruments", "instruments.it", {{34, 0}, {35, 1}}, WalkIt},
        {"it: compatible with version 10.00", "instruments.it", {{43, 0x10}}, WalkIt},
        {"it: a global volume of 129", "instruments.it", {{48, 129}}, WalkIt},
        {"it: no orders", "instruments.it", {{32, 0}, {33, 0}}, WalkIt},
        {"it: speed 0", "instruments.it", {{50, 0}}, WalkIt},
        {"it: tempo 30", "instruments.it", {{51, 30}}, WalkIt},
        {"it: a sample inside the header",
         "instruments.it",
         {{itSamples + 4, 100}, {itSamples + 5, 0}, {itSamples + 6, 0}, {itSamples + 7, 0}},
         WalkIt},
        {"it: a sample header without IMPS", "instruments.it", {{itSample + 3, 'T'}}, WalkIt},
        {"it: an instrument without IMPI", "instruments.it", {{itInstrument + 3, 'X'}}, WalkIt},
        {"it: a pattern of no rows",
         "instruments.it",
         {{itPattern + 2, 0}, {itPattern + 3, 0}},
         WalkIt},
        {"it: a compressed block of no bytes",
         "instruments.it",
         {{itData, 0}, {itData + 1, 0}},
         WalkIt},
    });
}

TEST_F(TrackerWalkersTest, AModuleCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    ExpectCutFilesGiveTheRest(kFixtures, 60);
}

TEST_F(TrackerWalkersTest, StrayTagsInRandomBytesAndRealBinariesGiveNoFile) {
    ExpectStraysGiveNoFile({
        {"mod", {{1080, {'M', '.', 'K', '.'}}}, WalkMod},
        {"mod of 8 channels", {{1080, {'8', 'C', 'H', 'N'}}}, WalkMod},
        {"s3m", {{28, {0x1A, 0x10}}, {44, {'S', 'C', 'R', 'M'}}}, WalkS3m},
        {"it", {{0, {'I', 'M', 'P', 'M'}}}, WalkIt},
        // What one file type database keeps: the tag and zeros.
        {"it, zeros", {{0, Concat({{'I', 'M', 'P', 'M'}, Bytes(188, 0)})}}, WalkIt},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        EXPECT_TRUE(FilesAtTags(binary, "IMPM", 0, WalkIt).empty());
        EXPECT_TRUE(FilesAtTags(binary, "SCRM", 44, WalkS3m).empty());
        for (const char* tag : {"M.K.", "M!K!", "FLT4", "4CHN", "6CHN", "8CHN"}) {
            EXPECT_TRUE(FilesAtTags(binary, tag, 1080, WalkMod).empty()) << tag;
        }
    }
}

TEST_F(TrackerWalkersTest, DamagedModulesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(kFixtures, 2028, 200);
}

// Every module of the tar, the mod and s3m ones found by their tags inside them: the mod
// rows in row order (M.K., FLT4, xCHN, xxCH), each row's in the tar's order.
TEST(TrackerCarvingTest, TheModulesInATarComeBackByteForByte) {
    ExpectCarvedFromTar(
        "tracker", "tracker.tar", "it,mod,s3m",
        {{"it", {"extended.it", "instruments.it", "message.it", "samples.it"}},
         {"mod", {"four.mod", "startrekker.mod", "eight.mod", "six.mod", "twelve.mod"}},
         {"s3m", {"padded.s3m", "pattern_last.s3m", "plain.s3m", "trimmed_rows.s3m", "wide.s3m"}}});
}

}  // namespace
}  // namespace vantrelo::testing
