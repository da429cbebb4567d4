// The writer: block counts and sizes, discarded hits, and a source that no longer has
// the bytes.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/file_services.h"
#include "engine/extraction_writer.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

class ExtractionWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_stopRequested = 0;
        g_filesFound = 0;
        sourceBytes.resize(200000);
        for (std::size_t i = 0; i < sourceBytes.size(); ++i) {
            sourceBytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
        WriteBytes(dir / "source.bin", sourceBytes);
        char16_t units[kPathUnits];
        ASSERT_TRUE(StorePathUnits(dir / "source.bin", units));
        hit.source = OpenExistingForReading(units);
        hit.sourceSize = sourceBytes.size();
        ASSERT_TRUE(StorePathUnits(dir / "File0001.bin", output));
    }
    void TearDown() override { CloseFile(hit.source); }

    int Extract(std::int64_t size) {
        int counter = 1;
        g_filesFound = 1;
        int result = ExtractHit(host, hit, output, size, counter, block);
        counterAfter = counter;
        return result;
    }

    TempDir dir;
    RecordingHost host;
    Bytes sourceBytes;
    HitContext hit;
    char16_t output[kPathUnits];
    CopyBlock block;
    int counterAfter = 0;
};

struct BlockCase {
    std::int64_t size;
    int blocks;
};

TEST_F(ExtractionWriterTest, CopiesTheHitsBytesInBlocksOf65535) {
    const BlockCase cases[] = {{1, 1}, {65535, 1}, {65536, 2}, {131071, 3}};
    hit.hitOffset = 1234;
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.size);
        std::filesystem::remove(dir / "File0001.bin");
        host.pumps = 0;
        EXPECT_EQ(Extract(c.size), 0);
        EXPECT_EQ(host.pumps, c.blocks);
        Bytes expected(sourceBytes.begin() + 1234, sourceBytes.begin() + 1234 + c.size);
        EXPECT_EQ(ReadBytes(dir / "File0001.bin"), expected);
        EXPECT_EQ(counterAfter, 1);
        EXPECT_EQ(g_filesFound, 1);
    }
}

// The name was free when chosen, and something took it before the create (another search
// into the same destination): whatever it is, it is left as it was and the caller is told
// to move on. A file that cannot be created for another reason ends the search.
TEST_F(ExtractionWriterTest, ANameTakenMeanwhileIsLeftAloneAndToldAsTaken) {
    hit.hitOffset = 0;
    WriteBytes(dir / "File0001.bin", {0x01, 0x02, 0x03});
    EXPECT_EQ(Extract(100), kNameTaken);
    EXPECT_EQ(ReadBytes(dir / "File0001.bin"), (Bytes{0x01, 0x02, 0x03}));
    EXPECT_EQ(counterAfter, 1);
    EXPECT_EQ(g_filesFound, 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(g_stopRequested, 0);

    std::filesystem::remove(dir / "File0001.bin");
    std::filesystem::create_directory(dir / "File0001.bin");
    EXPECT_EQ(Extract(100), kNameTaken);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "File0001.bin"));
    EXPECT_TRUE(host.messages.empty());

    ExtractionReport report;
    int counter = 1;
    char16_t nowhere[kPathUnits];
    ASSERT_TRUE(StorePathUnits(dir / "gone" / "File0001.bin", nowhere));
    EXPECT_EQ(ExtractHit(host, hit, nowhere, 100, counter, block, &report), 1);
    EXPECT_TRUE(report.createFailed);
    EXPECT_EQ(report.errorNumber, ENOENT);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Write error.");
    g_stopRequested = 0;
}

TEST_F(ExtractionWriterTest, AHitEndingAtTheSourcesEndWritesExactlyWhatRemains) {
    hit.hitOffset = sourceBytes.size() - 70000;
    EXPECT_EQ(Extract(70000), 0);
    Bytes expected(sourceBytes.end() - 70000, sourceBytes.end());
    EXPECT_EQ(ReadBytes(dir / "File0001.bin"), expected);
}

TEST_F(ExtractionWriterTest, ASizeOfZeroOrLessLeavesNoFileAndGivesTheNumberBack) {
    for (std::int64_t size : {0LL, -1LL, -655355LL}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Extract(size), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "File0001.bin"));
        EXPECT_EQ(counterAfter, 0);
        EXPECT_EQ(g_filesFound, 0);
        EXPECT_EQ(host.pumps, 0);
    }
}

TEST_F(ExtractionWriterTest, BytesTheSourceNoLongerHasAreWrittenAsZeros) {
    // The source shrank after its size was taken: the copy still has the size it was given.
#ifdef _WIN32
    GTEST_SKIP() << "the source is open without write sharing: nothing can shrink it";
#endif
    ASSERT_TRUE(ResizeFile(dir / "source.bin", 100));
    hit.hitOffset = 90;
    EXPECT_EQ(Extract(30), 0);
    Bytes expected(sourceBytes.begin() + 90, sourceBytes.begin() + 100);
    expected.resize(30, 0);
    EXPECT_EQ(ReadBytes(dir / "File0001.bin"), expected);
}

}  // namespace
}  // namespace vantrelo::testing
