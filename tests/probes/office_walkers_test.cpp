// The OLE walker on real files made by tests/fixtures/walkers/office/make_fixtures.sh
// (LibreOffice's doc, xls and ppt, wixl's msi, and cfb_writer.py's 4,096-byte sectors,
// Outlook message and DIFAT): each file's exact length from junk around it and the format
// its streams name, broken headers and FATs refused, files cut by the end of the source,
// stray signatures, damaged copies, and the fixtures carved from a tar.
#include "walk_in_place.h"
#include "walker_checks.h"

namespace vantrelo::testing {
namespace {

const std::vector<Named> kNamed = {
    {"letter.doc", WalkOle, "doc"},  {"sheet.xls", WalkOle, "xls"},
    {"slides.ppt", WalkOle, "ppt"},  {"installer.msi", WalkOle, "msi"},
    {"message.msg", WalkOle, "msg"}, {"sectors4k.doc", WalkOle, "doc"},
    {"difat.xls", WalkOle, "xls"},
};

class OfficeWalkersTest : public WalkerChecks {
  protected:
    OfficeWalkersTest() : WalkerChecks("office") {}
};

TEST_F(OfficeWalkersTest, EachRealFileIsWalkedToItsLastSectorAndNamedByItsStreams) {
    ExpectEachWalkedWholeAndNamed(kNamed);
}

TEST_F(OfficeWalkersTest, AFileOfNoKnownStreamsKeepsTheRowsName) {
    // The Word stream renamed: still a compound file, of no format the walk knows.
    Bytes file = Fixture("letter.doc");
    const std::string name = "WordDocument";
    Bytes wide;
    for (char c : name) wide.insert(wide.end(), {static_cast<std::uint8_t>(c), 0});
    auto at = std::search(file.begin(), file.end(), wide.begin(), wide.end());
    ASSERT_NE(at, file.end());
    *at = 'X';
    const WalkResult result = Walk(Between(10, file, 10), 10, WalkOle);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, file.size());
    EXPECT_EQ(result.extension, nullptr);
}

TEST_F(OfficeWalkersTest, BrokenHeadersAndFatsGiveNoFile) {
    const Bytes doc = Fixture("letter.doc");
    // The first FAT sector, and where the FAT marks it as one; the directory's first sector.
    const std::size_t fat = (std::size_t{doc[76]} + 1) * 512;
    const std::size_t ownEntry = fat + 4 * doc[76];
    const std::size_t directory = (std::size_t{doc[48]} + 1) * 512;
    ExpectBrokenGiveNoFile({
        {"a class id that is not zero", "letter.doc", {{8, 1}}, WalkOle},
        {"byte order FEFF", "letter.doc", {{28, 0xFF}, {29, 0xFE}}, WalkOle},
        {"version 3 with 4,096-byte sectors", "letter.doc", {{30, 12}}, WalkOle},
        {"version 4 with 512-byte sectors", "sectors4k.doc", {{30, 9}}, WalkOle},
        {"mini sectors of 128 bytes", "letter.doc", {{32, 7}}, WalkOle},
        {"a mini stream cutoff of 8,192", "letter.doc", {{57, 0x20}}, WalkOle},
        {"a reserved byte set", "letter.doc", {{36, 1}}, WalkOle},
        {"no FAT sector", "letter.doc", {{44, 0}}, WalkOle},
        {"a FAT sector listed past the count",
         "letter.doc",
         {{80, 3}, {81, 0}, {82, 0}, {83, 0}},
         WalkOle},
        {"the FAT does not mark its own sector", "letter.doc", {{ownEntry, 0xFE}}, WalkOle},
        {"the DIFAT sector not marked as one",
         "difat.xls",
         {{(std::size_t{Fixture("difat.xls")[76]} + 1) * 512 + 4 * 111, 0xFE}},
         WalkOle},
        {"no root storage first", "letter.doc", {{directory + 66, 1}}, WalkOle},
        {"a root name longer than its field", "letter.doc", {{directory + 64, 0x50}}, WalkOle},
    });
}

TEST_F(OfficeWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    ExpectCutFilesGiveTheRest(WalkedOf(kNamed), 300);
}

TEST_F(OfficeWalkersTest, StraySignaturesInRandomBytesAndRealBinariesGiveNoFile) {
    Bytes header(512, 0);
    const Bytes doc = Fixture("letter.doc");
    std::copy(doc.begin(), doc.begin() + 512, header.begin());
    ExpectStraysGiveNoFile({
        {"the signature", {{0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0}}}, WalkOle},
        // A real header over random sectors: its FAT does not hold.
        {"a real header", {{0, header}}, WalkOle},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        EXPECT_TRUE(FilesAtTags(binary, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0, WalkOle).empty());
    }
}

TEST_F(OfficeWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(WalkedOf(kNamed), 2031, 512);
}

TEST(OfficeCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    // Each named by what its walk finds it to be (the row's detected names).
    ExpectCarvedFromTar("office", "office.tar", "doc",
                        {{"doc", {"letter.doc", "sectors4k.doc"}},
                         {"xls", {"difat.xls", "sheet.xls"}},
                         {"ppt", {"slides.ppt"}},
                         {"msi", {"installer.msi"}},
                         {"msg", {"message.msg"}}});
}

}  // namespace
}  // namespace vantrelo::testing
