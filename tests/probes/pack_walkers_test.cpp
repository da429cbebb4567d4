// The RAR, cabinet, Compiled HTML Help, Apple icon and shell link walkers on files made by
// tests/fixtures/walkers/packs/make_fixtures.sh (rar_writer.py's RAR 4 and 5 archives, gcab's
// cabinets, chmcmd's help files) and tests/fixtures/walkers/icns_lnk/make_fixtures.sh
// (png2icns's icons, lnk_writer.py's links): exact lengths from junk, broken headers
// refused, files cut by the end of the source, strays, damaged copies, and each folder's
// tar carved through vantrelo-cli.
#include "probes/crc32.h"
#include "walk_in_place.h"
#include "walker_checks.h"

namespace vantrelo::testing {
namespace {

const std::vector<Walked> kPacks = {
    {"two.rar", WalkRar},   {"old.rar", WalkRar}, {"two5.rar", WalkRar}, {"stored.cab", WalkCab},
    {"mszip.cab", WalkCab}, {"one.chm", WalkChm}, {"two.chm", WalkChm},
};
const std::vector<Walked> kIconsAndLinks = {
    {"one.icns", WalkIcns},    {"four.icns", WalkIcns}, {"full.lnk", WalkLnk},
    {"relative.lnk", WalkLnk}, {"ansi.lnk", WalkLnk},
};

// The change of byte at to value in a RAR archive's first header, its CRC made to fit: the
// change itself must be what refuses the archive.
std::vector<std::pair<std::size_t, std::uint8_t>> RarHeaderChange(const Bytes& archive,
                                                                  std::size_t at,
                                                                  std::uint8_t value) {
    Bytes changed = archive;
    changed[at] = value;
    std::vector<std::pair<std::size_t, std::uint8_t>> changes = {{at, value}};
    if (archive[6] == 0) {  // RAR 4: the low half of the CRC over [9, 7 + size)
        const std::size_t size = changed[12] | (changed[13] << 8);
        const std::uint32_t crc = Crc32(changed.data() + 9, size - 2);
        changes.push_back({7, static_cast<std::uint8_t>(crc)});
        changes.push_back({8, static_cast<std::uint8_t>(crc >> 8)});
    } else {  // RAR 5: the CRC over the size (one byte here) and the header
        const std::uint32_t crc = Crc32(changed.data() + 12, 1 + changed[12]);
        for (int k = 0; k < 4; ++k)
            changes.push_back({8 + k, static_cast<std::uint8_t>(crc >> (8 * k))});
    }
    return changes;
}

class PackWalkersTest : public WalkerChecks {
  protected:
    PackWalkersTest() : WalkerChecks("packs") {}
};

class IconLinkWalkersTest : public WalkerChecks {
  protected:
    IconLinkWalkersTest() : WalkerChecks("icns_lnk") {}
};

TEST_F(PackWalkersTest, EachFileIsWalkedToItsLastByte) {
    ExpectEachWalkedWhole(kPacks);
}

TEST_F(IconLinkWalkersTest, EachFileIsWalkedToItsLastByte) {
    ExpectEachWalkedWhole(kIconsAndLinks);
}

// A RAR archive without its end block ends after its last block: the next bytes are no block
// (random ones), or are one whose CRC does not hold (a copy of its last header, damaged).
TEST_F(PackWalkersTest, AnArchiveWithoutItsEndBlockEndsAfterItsLastBlock) {
    const Bytes old = Fixture("old.rar");
    Bytes header(old.begin() + 20, old.begin() + 60);
    header[0] ^= 1;
    for (const Bytes& after : {Junk(500, 9), Concat({header, Junk(500, 10)})}) {
        const WalkResult result = Walk(Concat({Junk(33, 8), old, after}), 33, WalkRar);
        EXPECT_EQ(result.status, WalkStatus::Holds);
        EXPECT_EQ(result.size, old.size());
    }
}

TEST_F(PackWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes two = Fixture("two.rar");
    const Bytes two5 = Fixture("two5.rar");
    const Bytes cab = Fixture("stored.cab");
    const std::size_t folder = 36;
    ExpectBrokenGiveNoFile({
        {"rar: signature byte 7 of neither version", "two.rar", {{6, 2}}, WalkRar},
        {"rar: the archive header's CRC off",
         "two.rar",
         {{7, static_cast<std::uint8_t>(two[7] ^ 1)}},
         WalkRar},
        {"rar: no archive header first", "two.rar", RarHeaderChange(two, 9, 0x74), WalkRar},
        {"rar: headers encrypted", "two.rar", RarHeaderChange(two, 10, 0x80), WalkRar},
        {"rar5: the archive header's CRC off", "two5.rar", {{8, 0}, {9, 0}}, WalkRar},
        {"rar5: a file header first", "two5.rar", RarHeaderChange(two5, 13, 2), WalkRar},
        {"rar5: an encryption header first", "two5.rar", RarHeaderChange(two5, 13, 4), WalkRar},
        {"cab: a reserved field set", "stored.cab", {{4, 1}}, WalkCab},
        {"cab: version 1.4", "stored.cab", {{24, 4}}, WalkCab},
        {"cab: no folder", "stored.cab", {{26, 0}}, WalkCab},
        {"cab: an unknown flag", "stored.cab", {{30, 0x08}}, WalkCab},
        {"cab: compression 5", "stored.cab", {{folder + 6, 5}}, WalkCab},
        {"cab: a data block past the cabinet",
         "stored.cab",
         {{static_cast<std::size_t>(cab[folder] | (cab[folder + 1] << 8)) + 5, 0x7F}},
         WalkCab},
        {"chm: version 4", "one.chm", {{4, 4}}, WalkChm},
        {"chm: another class id", "one.chm", {{0x1A, 0}}, WalkChm},
        {"chm: no directory header where the table puts it", "one.chm", {{0x78, 'X'}}, WalkChm},
        {"chm: a file size short of the content", "one.chm", {{0x68, 0}, {0x69, 0}}, WalkChm},
    });
}

TEST_F(IconLinkWalkersTest, BrokenHeadersGiveNoFile) {
    ExpectBrokenGiveNoFile({
        {"icns: a length one less",
         "four.icns",
         {{7, static_cast<std::uint8_t>(Fixture("four.icns")[7] - 1)}},
         WalkIcns},
        {"icns: an element type of control bytes", "four.icns", {{8, 0x01}}, WalkIcns},
        {"icns: an element that runs past the file", "four.icns", {{12, 0x7F}}, WalkIcns},
        {"lnk: another header size", "full.lnk", {{0, 0x4D}}, WalkLnk},
        {"lnk: show command 2", "full.lnk", {{60, 2}}, WalkLnk},
        {"lnk: a reserved field set", "full.lnk", {{70, 1}}, WalkLnk},
        {"lnk: an ID list one byte longer",
         "full.lnk",
         {{76, static_cast<std::uint8_t>(Fixture("full.lnk")[76] + 1)}},
         WalkLnk},
        {"lnk: an extra block of no known signature", "relative.lnk", {{112, 8}}, WalkLnk},
    });
}

TEST_F(PackWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    ExpectCutFilesGiveTheRest(kPacks, 14);
}

TEST_F(IconLinkWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    ExpectCutFilesGiveTheRest({{"four.icns", WalkIcns}, {"full.lnk", WalkLnk}}, 6);
}

TEST_F(PackWalkersTest, StraySignaturesInRandomBytesAndRealBinariesGiveNoFile) {
    ExpectStraysGiveNoFile({
        {"rar", {{0, {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00, 0, 0, 0x73}}}, WalkRar},
        {"rar5", {{0, {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00}}}, WalkRar},
        {"cab", {{0, {'M', 'S', 'C', 'F', 0, 0, 0, 0}}}, WalkCab},
        {"chm", {{0, {'I', 'T', 'S', 'F', 3, 0, 0, 0, 0x60, 0}}}, WalkChm},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        EXPECT_TRUE(FilesAtTags(binary, "Rar!\x1A\x07", 0, WalkRar).empty());
        EXPECT_TRUE(FilesAtTags(binary, "MSCF", 0, WalkCab).empty());
        EXPECT_TRUE(FilesAtTags(binary, "ITSF", 0, WalkChm).empty());
    }
}

TEST_F(IconLinkWalkersTest, StraySignaturesInRandomBytesAndRealBinariesGiveNoFile) {
    const Bytes link = Fixture("full.lnk");
    ExpectStraysGiveNoFile({
        {"icns", {{0, {'i', 'c', 'n', 's', 0, 0, 0x10, 0}}}, WalkIcns},
        // As a program's text holds it: printable "elements" of huge sizes after it.
        {"icns and text", {{0, Text("icns 0.8.1 is32 s8mk il32 l8mk ih32")}}, WalkIcns},
        {"lnk", {{0, Bytes(link.begin(), link.begin() + 20)}}, WalkLnk},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        EXPECT_TRUE(FilesAtTags(binary, "icns", 0, WalkIcns).empty());
    }
}

TEST_F(PackWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(kPacks, 2041, 120);
}

TEST_F(IconLinkWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(kIconsAndLinks, 2043, 120);
}

TEST(PackCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    ExpectCarvedFromTar("packs", "packs.tar", "rar,cab,chm",
                        {{"rar", {"old.rar", "two.rar", "two5.rar"}},
                         {"cab", {"mszip.cab", "stored.cab"}},
                         {"chm", {"one.chm", "two.chm"}}});
    ExpectCarvedFromTar(
        "icns_lnk", "icns_lnk.tar", "icns,lnk",
        {{"icns", {"four.icns", "one.icns"}}, {"lnk", {"ansi.lnk", "full.lnk", "relative.lnk"}}});
}

}  // namespace
}  // namespace vantrelo::testing
