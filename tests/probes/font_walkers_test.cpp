// The font walkers on real files made by tests/fixtures/walkers/fonts/make_fixtures.sh
// (pyftsubset's subsets of Debian's DejaVu and URW fonts, as TrueType, CFF, WOFF; their
// WOFF2 by woff2_compress; a collection by fontTools; a TrueType font whose last table is not
// padded) and the fonts installed here: exact lengths from junk and the detected type, broken
// directories refused, files cut by the end of the source, strays, damaged copies, and the
// fixtures carved from a tar.
#include "walk_in_place.h"
#include "walker_checks.h"

namespace vantrelo::testing {
namespace {

const std::vector<Named> kNamed = {
    {"sans.ttf", WalkSfnt, "ttf"},      {"serif.ttf", WalkSfnt, "ttf"},
    {"unpadded.ttf", WalkSfnt, "ttf"},  {"mono.otf", WalkSfnt, "otf"},
    {"pair.ttc", WalkTtc, "ttc"},       {"sans.woff", WalkWoff, "woff"},
    {"sans.woff2", WalkWoff2, "woff2"},
};

class FontWalkersTest : public WalkerChecks {
  protected:
    FontWalkersTest() : WalkerChecks("fonts") {}
};

TEST_F(FontWalkersTest, EachRealFileIsWalkedToItsLastByteAndNamedByItsType) {
    ExpectEachWalkedWholeAndNamed(kNamed);
}

// A font's last table padded with zeros to four bytes belongs to it; the same bytes of
// another file right after an unpadded font do not.
TEST_F(FontWalkersTest, TheLastTablesPaddingIsTheFontsOnlyWhenItIsZeros) {
    const Bytes unpadded = Fixture("unpadded.ttf");
    const Bytes padded = Fixture("sans.ttf");
    ASSERT_EQ(padded.size() % 4, 0u);
    ASSERT_EQ((unpadded.size() + 3) / 4 * 4, padded.size());
    for (const Bytes& after : {Bytes(8, 0), Bytes{1, 0, 0, 0, 0, 0, 0, 0}}) {
        const WalkResult result = Walk(Concat({Junk(40, 1), unpadded, after}), 40, WalkSfnt);
        EXPECT_EQ(result.status, WalkStatus::Holds);
        EXPECT_EQ(result.size, after[0] == 0 ? padded.size() : unpadded.size());
    }
}

// A writer that does not align its tables (WenQuanYi Micro Hei's collection) pads none
// either: its font ends with its last table, zeros after it or not.
TEST_F(FontWalkersTest, AFontOfUnalignedTablesIsNotPadded) {
    Bytes font = Fixture("sans.ttf");
    const std::size_t tables = (std::size_t{font[4]} << 8) | font[5];
    auto field = [&](std::size_t at) {
        return (std::size_t{font[at]} << 24) | (std::size_t{font[at + 1]} << 16) |
               (std::size_t{font[at + 2]} << 8) | font[at + 3];
    };
    std::size_t last = 12;
    for (std::size_t k = 0; k < tables; ++k) {
        if (field(12 + 16 * k + 8) > field(last + 8)) last = 12 + 16 * k;
    }
    // The last table one byte further on, its offset one up, the file ending with it.
    const std::size_t offset = field(last + 8);
    const std::size_t length = field(last + 12);
    font.insert(font.begin() + static_cast<long>(offset), 0x55);
    font.resize(offset + 1 + length);
    font[last + 11] = static_cast<std::uint8_t>(font[last + 11] + 1);
    ASSERT_NE(font.size() % 4, 0u);
    const WalkResult result = Walk(Concat({Junk(40, 1), font, Bytes(8, 0)}), 40, WalkSfnt);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, font.size());
}

TEST_F(FontWalkersTest, TheFontsInstalledHereWalkToTheirLength) {
    int fonts = 0;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype"}) {
        if (!std::filesystem::exists(folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().extension() != ".ttf" || fonts >= 12) continue;
            SCOPED_TRACE(entry.path().string());
            const Bytes font = ReadBytes(entry.path());
            const WalkResult result = Walk(Between(10, font, 10), 10, WalkSfnt);
            EXPECT_EQ(result.status, WalkStatus::Holds);
            EXPECT_EQ(result.size, font.size());
            ++fonts;
        }
    }
    if (fonts == 0) GTEST_SKIP() << "no TrueType font installed";
}

TEST_F(FontWalkersTest, BrokenDirectoriesAndHeadersGiveNoFile) {
    ExpectBrokenGiveNoFile({
        {"sfnt: version 2", "sans.ttf", {{1, 2}}, WalkSfnt},
        {"sfnt: no tables", "sans.ttf", {{4, 0}, {5, 0}}, WalkSfnt},
        {"sfnt: a search range off", "sans.ttf", {{7, 0x20}}, WalkSfnt},
        {"sfnt: an entry selector off", "sans.ttf", {{9, 7}}, WalkSfnt},
        {"sfnt: a tag of control bytes", "sans.ttf", {{12, 0x01}}, WalkSfnt},
        {"otf: a tag of control bytes", "mono.otf", {{12 + 16, 0x01}}, WalkSfnt},
        {"ttc: version 3", "pair.ttc", {{5, 3}}, WalkTtc},
        {"ttc: no fonts", "pair.ttc", {{11, 0}}, WalkTtc},
        {"ttc: a font's directory misplaced", "pair.ttc", {{15, 0x02}}, WalkTtc},
        {"woff: an unknown flavour", "sans.woff", {{4, 0x02}}, WalkWoff},
        {"woff: reserved field set", "sans.woff", {{15, 1}}, WalkWoff},
        {"woff: no tables", "sans.woff", {{12, 0}, {13, 0}}, WalkWoff},
        {"woff: a table past the length", "sans.woff", {{44 + 4, 0x7F}}, WalkWoff},
        {"woff2: an unknown flavour", "sans.woff2", {{4, 0x02}}, WalkWoff2},
        {"woff2: reserved field set", "sans.woff2", {{15, 1}}, WalkWoff2},
        {"woff2: compressed data past the length", "sans.woff2", {{20, 0x7F}}, WalkWoff2},
    });
}

TEST_F(FontWalkersTest, AFontsHeadTableMustHoldItsMagicNumber) {
    Bytes font = Fixture("sans.ttf");
    const std::string head = "head";
    auto at = std::search(font.begin() + 12, font.begin() + 12 + 16 * 20, head.begin(), head.end());
    ASSERT_NE(at, font.end());
    const std::size_t record = static_cast<std::size_t>(at - font.begin());
    const std::size_t table = (std::size_t{font[record + 8]} << 24) |
                              (std::size_t{font[record + 9]} << 16) |
                              (std::size_t{font[record + 10]} << 8) | font[record + 11];
    font[table + 12] ^= 0xFF;
    EXPECT_EQ(Walk(Between(5, font, 5), 5, WalkSfnt).status, WalkStatus::DoesNotHold);
}

TEST_F(FontWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    ExpectCutFilesGiveTheRest(
        {{"sans.ttf", WalkSfnt}, {"mono.otf", WalkSfnt}, {"pair.ttc", WalkTtc}}, 10);
    // A web font's header counts its length: the rest of the source when it runs past it.
    for (const Walked& w :
         std::vector<Walked>{{"sans.woff", WalkWoff}, {"sans.woff2", WalkWoff2}}) {
        SCOPED_TRACE(w.fixture);
        Bytes file = Fixture(w.fixture);
        file.resize(file.size() * 2 / 3);
        const WalkResult result = Walk(Between(300, file, 0), 300, w.walker);
        EXPECT_EQ(result.status, WalkStatus::CutAtEnd);
        EXPECT_EQ(result.size, file.size());
    }
}

TEST_F(FontWalkersTest, StraySignaturesInRandomBytesAndRealBinariesGiveNoFile) {
    ExpectStraysGiveNoFile({
        {"ttf: a directory of 16 tables", {{0, {0, 1, 0, 0, 0, 16, 1, 0, 0, 4, 0, 0}}}, WalkSfnt},
        {"otf", {{0, {'O', 'T', 'T', 'O', 0, 9, 0, 0x80, 0, 3, 0, 0x10}}}, WalkSfnt},
        {"ttc", {{0, {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2}}}, WalkTtc},
        {"woff", {{0, {'w', 'O', 'F', 'F', 0, 1, 0, 0}}}, WalkWoff},
        {"woff2", {{0, {'w', 'O', 'F', '2', 0, 1, 0, 0}}}, WalkWoff2},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        EXPECT_TRUE(FilesAtTags(binary, std::string("\0\1\0\0\0", 5), 0, WalkSfnt).empty());
        EXPECT_TRUE(FilesAtTags(binary, "OTTO", 0, WalkSfnt).empty());
        EXPECT_TRUE(FilesAtTags(binary, "wOFF", 0, WalkWoff).empty());
        EXPECT_TRUE(FilesAtTags(binary, "wOF2", 0, WalkWoff2).empty());
    }
}

TEST_F(FontWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(WalkedOf(kNamed), 2039, 200);
}

TEST(FontCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    // The unpadded font lies before the tar's zero padding: it comes back padded, as a
    // writer that pads would have written it.
    ExpectCarvedFromTar("fonts", "fonts.tar", "ttf,otf,ttc,woff,wof2",
                        {{"ttf", {"sans.ttf", "serif.ttf", "sans.ttf"}},
                         {"otf", {"mono.otf"}},
                         {"ttc", {"pair.ttc"}},
                         {"woff", {"sans.woff"}},
                         {"woff2", {"sans.woff2"}}});
}

}  // namespace
}  // namespace vantrelo::testing
