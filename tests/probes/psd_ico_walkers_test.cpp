// The Photoshop and icon walkers on real files made by
// tests/fixtures/walkers/psd_ico/make_fixtures.sh: each file's exact length from junk around
// it, broken headers refused, files cut by the end of the source, stray signatures in random
// bytes and in real binaries, and the fixtures carved from a tar through vantrelo-cli with
// the shipped catalogue.
#include "walk_in_place.h"
#include "walker_checks.h"

namespace vantrelo::testing {
namespace {

// Reads a big-endian number, as Photoshop files store them: 00 00 75 31 gives 0x7531, or 30,001.
// The bytes are widened before the shift because a byte of 0x80 or more moved up 24 places would
// not fit a signed int. The caller makes sure that at + 3 lies inside b.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The same for the little-endian fields of icons, lowest byte first: 16 00 00 00 gives 0x16, or
// 22.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// Where a psd's sections start: the image resources, the layer and mask information and
// the merged image data (at its compression code).
struct PsdSections {
    // Offsets from the file's start. The first two point at the section's 4-byte length field, so
    // the contents begin 4 bytes further on.
    std::size_t resources, layers, image;
};

// Each section is found only through the length of the one before it, starting with the colour
// mode data's length at 26, right after the fixed header. With no palette and two empty sections
// the results are 30, 34 and 38. It suits psd files only: a psb stores the layer section's length
// in 8 bytes.
PsdSections SectionsOf(const Bytes& psd) {
    PsdSections s{};
    s.resources = 26 + 4 + Be32(psd, 26);
    s.layers = s.resources + 4 + Be32(psd, s.resources);
    s.image = s.layers + 4 + Be32(psd, s.layers);
    return s;
}

// The whole-file, cut and damage tests all run over this list. The carving test at the end names
// the same 15 files by extension, so a new fixture belongs in both places.
const std::vector<Walked> kFixtures = {
    {"rgb.psd", WalkPsd},       {"rle.psd", WalkPsd},
    {"grey16.psd", WalkPsd},    {"cmyk.psd", WalkPsd},
    {"indexed.psd", WalkPsd},   {"bitmap.psd", WalkPsd},
    {"layers.psd", WalkPsd},    {"zip_layers.psd", WalkPsd},
    {"alpha.psd", WalkPsd},     {"large.psb", WalkPsd},
    {"sizes.ico", WalkIco},     {"png256.ico", WalkIco},
    {"colours16.ico", WalkIco}, {"pointer.cur", WalkIco},
    {"bytewise.psd", WalkPsd},  // every byte of its rows with a PackBits header of its own
};

class PsdIcoWalkersTest : public WalkerChecks {
  protected:
    PsdIcoWalkersTest() : WalkerChecks("psd_ico") {}
};

TEST_F(PsdIcoWalkersTest, EachRealFileIsWalkedToItsLastByte) {
    ExpectEachWalkedWhole(kFixtures);
}

TEST_F(PsdIcoWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes rle = Fixture("rle.psd");
    const PsdSections rleAt = SectionsOf(rle);
    // The case that overwrites a block's signature writes 4 bytes past the length field. With an
    // empty section that byte would belong to the layer section's length instead.
    ASSERT_GT(Be32(rle, rleAt.resources), 0u);
    const std::size_t layerInfo = SectionsOf(Fixture("layers.psd")).layers + 4;
    // The lowest byte of the big-endian resources length, so adding 1 to it lengthens the section
    // by one.
    const std::size_t resourcesLength = rleAt.resources + 3;
    const Bytes sizes = Fixture("sizes.ico");
    // The directory's header takes 6 bytes, and an entry holds its image's offset 12 bytes in,
    // hence byte 18.
    const std::size_t bitmap = Le32(sizes, 6 + 12);  // the first entry's image
    // Needs a first entry whose width byte is not 0: an icon writes 256 as 0, which would wrap to
    // 255 here.
    const auto narrower = static_cast<std::uint8_t>(sizes[6] - 1);
    // The byte must be below 0xFF, or it wraps to 0 and the section gets shorter.
    const auto longer = static_cast<std::uint8_t>(rle[resourcesLength] + 1);
    // Each case patches {offset, byte} pairs into a good fixture, so one broken rule is what
    // should refuse it. Values sit just past a limit where there is one: 0x7531 is a height of
    // 30,001 against a psd's 30,000, and 0x02FF a palette of 767 against 768.
    ExpectBrokenGiveNoFile({
        {"psd: version 3", "rle.psd", {{5, 3}}, WalkPsd},
        {"psd: a reserved byte set", "rle.psd", {{9, 1}}, WalkPsd},
        {"psd: no channels", "rle.psd", {{12, 0}, {13, 0}}, WalkPsd},
        {"psd: 57 channels", "rle.psd", {{13, 57}}, WalkPsd},
        {"psd: width 0", "rle.psd", {{18, 0}, {19, 0}, {20, 0}, {21, 0}}, WalkPsd},
        {"psd: a height of 30,001", "rle.psd", {{14, 0}, {15, 0}, {16, 0x75}, {17, 0x31}}, WalkPsd},
        {"psd: 7 bits a sample", "rle.psd", {{23, 7}}, WalkPsd},
        {"psd: colour mode 5", "rle.psd", {{25, 5}}, WalkPsd},
        {"psd: bitmap mode at 8 bits", "rle.psd", {{25, 0}}, WalkPsd},
        {"psd: a palette of 767 bytes", "indexed.psd", {{28, 2}, {29, 0xFF}}, WalkPsd},
        {"psd: a resource block without its signature",
         "rle.psd",
         {{rleAt.resources + 4, 'X'}},
         WalkPsd},
        {"psd: resources one byte longer than their blocks",
         "rle.psd",
         {{resourcesLength, longer}},
         WalkPsd},
        {"psd: layer information longer than its section",
         "layers.psd",
         {{layerInfo, 0x7F}},
         WalkPsd},
        {"psd: zip-compressed merged data", "rle.psd", {{rleAt.image + 1, 2}}, WalkPsd},
        {"psd: a row count past what a row packs to",
         "rle.psd",
         {{rleAt.image + 2, 0x7F}},
         WalkPsd},
        {"ico: type 3", "sizes.ico", {{2, 3}}, WalkIco},
        {"ico: no images", "sizes.ico", {{4, 0}}, WalkIco},
        {"ico: an entry's reserved byte 5", "sizes.ico", {{9, 5}}, WalkIco},
        {"ico: an image inside the directory",
         "sizes.ico",
         {{18, 6}, {19, 0}, {20, 0}, {21, 0}},
         WalkIco},
        {"ico: an image of 8 bytes", "sizes.ico", {{14, 8}, {15, 0}, {16, 0}, {17, 0}}, WalkIco},
        {"ico: two planes", "sizes.ico", {{10, 2}}, WalkIco},
        {"ico: 33 bits a pixel", "sizes.ico", {{12, 33}}, WalkIco},
        {"ico: a bitmap header of 41 bytes", "sizes.ico", {{bitmap, 41}}, WalkIco},
        {"ico: a bitmap narrower than its entry", "sizes.ico", {{bitmap + 4, narrower}}, WalkIco},
        {"ico: a bitmap of two planes", "sizes.ico", {{bitmap + 12, 2}}, WalkIco},
        {"ico: a PNG narrower than its entry says", "png256.ico", {{6, 32}}, WalkIco},
        {"cur: a hot spot past the width", "pointer.cur", {{10, 0xFF}, {11, 0}}, WalkIco},
    });
}

TEST_F(PsdIcoWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    ExpectCutFilesGiveTheRest(kFixtures, 10);
    // An icon's directory alone shows nothing of its images: no file.
    Bytes directory = Fixture("sizes.ico");
    // Keeps 64 bytes: the 6-byte header, three entries of 16 and 10 bytes more, too few for a
    // 40-byte bitmap header.
    directory.resize(6 + 3 * 16 + 10);
    EXPECT_EQ(Walk(Between(300, directory, 0), 300, WalkIco).status, WalkStatus::DoesNotHold);
}

TEST_F(PsdIcoWalkersTest, StraySignaturesInRandomBytesAndRealBinariesGiveNoFile) {
    // The tags carry on past the signature with valid fields, so the walker has to refuse them on
    // what follows. The 16-pixel icon goes furthest, with a plausible width, height, colour count
    // and reserved byte.
    ExpectStraysGiveNoFile({
        {"psd", {{0, {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0}}}, WalkPsd},
        {"psb", {{0, {'8', 'B', 'P', 'S', 0, 2, 0, 0, 0, 0, 0, 0}}}, WalkPsd},
        {"ico", {{0, {0, 0, 1, 0, 1, 0}}}, WalkIco},
        {"ico of 16 pixels", {{0, {0, 0, 1, 0, 1, 0, 16, 16, 0, 0}}}, WalkIco},
        {"cur", {{0, {0, 0, 2, 0, 2, 0}}}, WalkIco},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        EXPECT_TRUE(FilesAtTags(binary, "8BPS", 0, WalkPsd).empty());
        // The explicit length 4 keeps the zero bytes; without it the string would end at the first
        // one and be empty.
        EXPECT_TRUE(FilesAtTags(binary, std::string("\0\0\1\0", 4), 0, WalkIco).empty());
        EXPECT_TRUE(FilesAtTags(binary, std::string("\0\0\2\0", 4), 0, WalkIco).empty());
    }
}

TEST_F(PsdIcoWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(kFixtures, 2027, 80);
}

TEST(PsdIcoCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    // Psd and psb share the signature 8BPS and differ in the version after it, as ico and cur
    // differ in the type at byte 2, so this also shows that each file comes back under its own
    // extension.
    ExpectCarvedFromTar("psd_ico", "psd_ico.tar", "psd,psb,ico,cur",
                        {{"psd",
                          {"alpha.psd", "bitmap.psd", "bytewise.psd", "cmyk.psd", "grey16.psd",
                           "indexed.psd", "layers.psd", "rgb.psd", "rle.psd", "zip_layers.psd"}},
                         {"psb", {"large.psb"}},
                         {"ico", {"colours16.ico", "png256.ico", "sizes.ico"}},
                         {"cur", {"pointer.cur"}}});
}

}  // namespace
}  // namespace vantrelo::testing
