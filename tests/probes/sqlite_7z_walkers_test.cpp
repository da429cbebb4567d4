// The SQLite and 7z walkers on real files made by
// tests/fixtures/walkers/sqlite_7z/make_fixtures.sh: each file's exact length from junk around
// it, broken headers refused, files cut by the end of the source, stray signatures in random
// bytes and in real binaries, and the fixtures carved from a tar through vantrelo-cli with
// the shipped catalogue.
#include "walk_in_place.h"
#include "walker_checks.h"

namespace vantrelo::testing {
namespace {

// The whole-file, cut and damage tests below share this table. The carving test at the end names
// its files itself, so a fixture added here is not carved until it is listed there too.
const std::vector<Walked> kFixtures = {
    {"small_pages.db", WalkSqlite}, {"plain.db", WalkSqlite}, {"wal.db", WalkSqlite},
    {"vacuumed.db", WalkSqlite},    {"lzma2.7z", Walk7z},     {"ppmd.7z", Walk7z},
    {"stored.7z", Walk7z},          {"bzip2.7z", Walk7z},
};

class SqliteSevenZipWalkersTest : public WalkerChecks {
  protected:
    SqliteSevenZipWalkersTest() : WalkerChecks("sqlite_7z") {}
};

TEST_F(SqliteSevenZipWalkersTest, EachRealFileIsWalkedToItsLastByte) {
    ExpectEachWalkedWhole(kFixtures);
}

// A page-size field of 1 stands for pages of 65,536 bytes.
TEST_F(SqliteSevenZipWalkersTest, ADatabaseOfTheLargestPages) {
    Bytes file = Fixture("plain.db");
    // Two pages of 65,536 bytes make 131,072. The header must agree with that length: bytes 16 and
    // 17 hold the page size, high byte first, so 0 and 1 read as 1, and bytes 28 to 31 hold the
    // page count, here 2.
    file.resize(131072, 0);
    file[16] = 0;
    file[17] = 1;
    file[28] = file[29] = file[30] = 0;
    file[31] = 2;
    const WalkResult result = Walk(Between(10, file, 100), 10, WalkSqlite);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, 131072u);
}

TEST_F(SqliteSevenZipWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes plain = Fixture("plain.db");
    const Bytes lzma2 = Fixture("lzma2.7z");
    // Bytes 12 to 19 hold the next header's distance from the end of the 32-byte start header, low
    // byte first. With 0x10 and 0x01 in the first two and zeros after, the result is 32 + 16 + 256
    // = 304. The check that follows keeps the patched byte inside the file.
    std::size_t nextHeader = 32;
    for (int k = 7; k >= 0; --k) nextHeader += std::size_t{lzma2[12 + k]} << (8 * k);
    ASSERT_LT(nextHeader, lzma2.size());
    // SQLite takes the page count as valid only while the change counter in bytes 24 to 27 equals
    // the copy in bytes 92 to 95. One more in the counter's low byte breaks that match, even where
    // 255 wraps to 0.
    const auto counter = static_cast<std::uint8_t>(plain[27] + 1);
    // Flipping one bit gives a CRC byte that differs from the stored one whatever its value.
    const auto crc = static_cast<std::uint8_t>(lzma2[8] ^ 1);
    ExpectBrokenGiveNoFile({
        {"sqlite: format 4", "plain.db", {{14, '4'}}, WalkSqlite},
        {"sqlite: pages of 1,000 bytes", "plain.db", {{16, 0x03}, {17, 0xE8}}, WalkSqlite},
        {"sqlite: pages of 256 bytes", "plain.db", {{16, 0x01}, {17, 0x00}}, WalkSqlite},
        {"sqlite: write version 3", "plain.db", {{18, 3}}, WalkSqlite},
        {"sqlite: a payload fraction of 65", "plain.db", {{21, 65}}, WalkSqlite},
        {"sqlite: a reserved byte set", "plain.db", {{80, 1}}, WalkSqlite},
        {"sqlite: schema format 5", "plain.db", {{47, 5}}, WalkSqlite},
        {"sqlite: text encoding 4", "plain.db", {{59, 4}}, WalkSqlite},
        {"sqlite: no pages", "plain.db", {{28, 0}, {29, 0}, {30, 0}, {31, 0}}, WalkSqlite},
        {"sqlite: a page count that is no longer valid", "plain.db", {{27, counter}}, WalkSqlite},
        {"7z: major version 1", "lzma2.7z", {{6, 1}}, Walk7z},
        {"7z: minor version 5", "lzma2.7z", {{7, 5}}, Walk7z},
        {"7z: the start header's CRC wrong", "lzma2.7z", {{8, crc}}, Walk7z},
        {"7z: no header where the next header should be", "lzma2.7z", {{nextHeader, 0x05}}, Walk7z},
    });
}

TEST_F(SqliteSevenZipWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    ExpectCutFilesGiveTheRest(kFixtures, 20);
}

TEST_F(SqliteSevenZipWalkersTest, StraySignaturesInRandomBytesAndRealBinariesGiveNoFile) {
    ExpectStraysGiveNoFile({
        {"sqlite",
         {{0, {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0}}},
         WalkSqlite},
        {"7z", {{0, {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4}}}, Walk7z},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        // The 7z tag below is the six signature bytes without the version that the random-byte
        // case adds, so hits with other version bytes are tried too.
        EXPECT_TRUE(FilesAtTags(binary, "SQLite format 3", 0, WalkSqlite).empty());
        EXPECT_TRUE(FilesAtTags(binary, "7z\xBC\xAF\x27\x1C", 0, Walk7z).empty());
    }
}

TEST_F(SqliteSevenZipWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(kFixtures, 2029, 100);
}

TEST(SqliteSevenZipCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    ExpectCarvedFromTar("sqlite_7z", "sqlite_7z.tar", "db,7z",
                        {{"db", {"plain.db", "small_pages.db", "vacuumed.db", "wal.db"}},
                         {"7z", {"bzip2.7z", "lzma2.7z", "ppmd.7z", "stored.7z"}}});
}

}  // namespace
}  // namespace vantrelo::testing
