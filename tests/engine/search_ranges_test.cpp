// A search of ranges of the source (a disk's free space): the windows lie over the ranges
// alone, every hit whose file starts in one is found whatever the range's length, and none
// whose file starts between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/file_services.h"
#include "core/globals.h"
#include "core/scan_window.h"
#include "engine/search_request.h"
#include "engine/window_plan.h"
#include "sources/content_detection.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

TEST(WindowPlanTest, WindowsLieOverEachStretchFromItsStart) {
    const WindowPlan plan(1'000'000, {{100, 65535 + 1}, {200'000, 5}, {300'000, 70'000}});
    ASSERT_EQ(plan.WindowCount(), 5u);
    EXPECT_EQ(plan.Bytes(), 65536u + 5 + 70'000);
    struct Expected {
        std::uint64_t start;
        std::uint32_t length;
        std::uint64_t before;
    };
    const Expected expected[] = {{100, 65535, 0},
                                 {65635, 1, 65535},
                                 {200'000, 5, 65536},
                                 {300'000, 65535, 65541},
                                 {365'535, 70'000 - 65535, 65541 + 65535}};
    for (std::uint64_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const PlannedWindow window = plan.WindowAt(i);
        EXPECT_EQ(window.start, expected[i].start);
        EXPECT_EQ(window.length, expected[i].length);
        EXPECT_EQ(window.bytesBefore, expected[i].before);
    }
    for (std::uint64_t in : {100u, 65635u, 200'004u, 369'999u}) EXPECT_TRUE(plan.Holds(in)) << in;
    for (std::uint64_t out : {0u, 99u, 65636u, 200'005u, 370'000u}) {
        EXPECT_FALSE(plan.Holds(out)) << out;
    }
}

TEST(WindowPlanTest, StretchesAreTheRangesWithinTheRangeAndTheSourceMerged) {
    struct Case {
        const char* what;
        std::uint64_t offset;
        std::uint64_t length;
        std::vector<ByteRange> ranges;
        std::vector<ByteRange> stretches;
    };
    const Case cases[] = {
        {"unsorted, touching and overlapping ranges",
         0,
         UINT64_MAX,
         {{500, 100}, {0, 10}, {10, 20}, {550, 100}, {700, 1}},
         {{0, 30}, {500, 150}, {700, 1}}},
        {"cut by the range",
         20,
         600,
         {{0, 30}, {100, 10}, {610, 100}},
         {{20, 10}, {100, 10}, {610, 10}}},
        {"cut by the source's end, and one past it",
         0,
         UINT64_MAX,
         {{900, 500}, {2000, 10}},
         {{900, 100}}},
        {"a range whose end would pass the last offset",
         10,
         UINT64_MAX,
         {{5, UINT64_MAX}},
         {{10, 990}}},
        {"no range at all", 0, UINT64_MAX, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StretchesToSearch(1000, c.offset, c.length, &c.ranges), c.stretches);
    }
    EXPECT_EQ(StretchesToSearch(1000, 200, 50, nullptr), (std::vector<ByteRange>{{200, 50}}));
    EXPECT_TRUE(StretchesToSearch(1000, 1000, 50, nullptr).empty());
}

class SearchRangesTest : public SearchTest {
  protected:
    struct Run {
        SearchResult result;
        std::vector<std::uint64_t> offsets;
        ReadCount reads;
    };

    class Offsets : public SearchObserver {
      public:
        void OnHit(const HitRecord& hit) override {
            if (hit.written) offsets.push_back(hit.offset);
        }
        std::vector<std::uint64_t> offsets;
    };

    Run Search(const std::vector<ByteRange>& ranges, int workers, std::uint64_t offset = 0,
               std::uint64_t length = UINT64_MAX) {
        std::filesystem::remove_all(destination);
        std::filesystem::create_directory(destination);
        EXPECT_TRUE(StorePathUnits(source, g_sourcePath));
        EXPECT_TRUE(StorePathUnits(destination, g_destinationPath));
        Offsets seen;
        SearchRequest request;
        request.sourcePath = g_sourcePath;
        request.destinationPath = g_destinationPath;
        request.rows = SelectedRows(host);
        request.mode = SearchMode::OneRead;
        request.readAheadWorkers = workers;
        request.observer = &seen;
        request.ranges = ranges;
        request.rangeOffset = offset;
        request.rangeLength = length;
        g_stopRequested = 0;
        const ReadCount before = ReadsSoFar();
        Run run;
        run.result = RunSearch(host, request);
        const ReadCount after = ReadsSoFar();
        run.reads = {after.calls - before.calls, after.bytes - before.bytes};
        run.offsets = seen.offsets;
        return run;
    }
};

// Hits that start in a range are found, its first and last bytes too, and in a range of one
// byte or of one byte past a whole window; hits outside every range are not, however near.
// The reads are the ranges' windows with the look-ahead past each, and nothing else.
TEST_F(SearchRangesTest, OnlyTheHitsThatStartInARangeAreFoundAndOnlyTheRangesAreRead) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D 36 00 00 00 5A 5A 5A 5A", "2"));
    host.SelectAll();
    Bytes bitmap = Concat({{0x42, 0x4D}, LittleEndian32(0x36)});
    bitmap.resize(0x36, 0x5A);
    const std::vector<ByteRange> ranges = {
        {500'000, 1}, {100'000, 4096}, {200'000, 65536}, {300'000, 3}, {600'000, 100}};
    WriteBytes(source, Lay(1'000'000, {{100'000, bitmap},          // a range's first byte
                                       {100'000 + 4095, bitmap},   // its last
                                       {200'000 + 65535, bitmap},  // the one-byte last window
                                       {300'002, bitmap},          // the last of three bytes
                                       {500'000, bitmap},          // a range of one byte
                                       {599'999, bitmap},          // a byte before a range
                                       {600'100, bitmap},          // just past it
                                       {700'000, bitmap}}));       // in no range
    const std::vector<std::uint64_t> found = {100'000, 104'095, 265'535, 300'002, 500'000};
    for (int workers : {0, 3}) {
        SCOPED_TRACE(workers);
        const Run run = Search(ranges, workers);
        EXPECT_EQ(run.result.outcome, SearchOutcome::Finished);
        EXPECT_EQ(run.offsets, found);
        EXPECT_EQ(Outputs().size(), found.size());
        EXPECT_EQ(Output("File0001.bmp"), bitmap);
        // The look at the source's first and last bytes that tells its format, and six
        // windows, each with its look-ahead; beside them only the five files: their size
        // fields, and their bytes where the kernel does not copy them.
        const std::uint64_t windows = kHeadBytes + kTailBytes + 4096 + 65536 + 3 + 1 + 100 +
                                      6 * std::uint64_t{kWindowLookahead};
        EXPECT_GE(run.reads.bytes, windows);
        EXPECT_LE(run.reads.bytes, windows + 5 * (bitmap.size() + 4));
    }
}

// With --offset and --length as well, the hits that start in both.
TEST_F(SearchRangesTest, ARangeOfTheSourceCutsTheRanges) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2"));
    host.SelectAll();
    const Bytes bitmap = Concat({{0x42, 0x4D}, LittleEndian32(8), {0, 0}});
    WriteBytes(source,
               Lay(10'000, {{1000, bitmap}, {2000, bitmap}, {3000, bitmap}, {5000, bitmap}}));
    const Run run = Search({{900, 200}, {1900, 200}, {2900, 2200}}, 0, 1500, 3000);
    EXPECT_EQ(run.offsets, (std::vector<std::uint64_t>{2000, 3000}));
    // No range at all searches nothing and writes nothing: it reads only the source's first
    // and last bytes, which tell its format.
    const Run none = Search({}, 0);
    EXPECT_EQ(none.result.outcome, SearchOutcome::Finished);
    EXPECT_TRUE(none.offsets.empty());
    EXPECT_EQ(none.reads.calls, 2u);
    EXPECT_EQ(none.reads.bytes, kHeadBytes + kTailBytes);
}

// A module's tag lies 1,080 bytes into it: a tag in a range whose module starts before the
// range is no file of it, as the module lies in what is not searched.
TEST_F(SearchRangesTest, AFileWhoseSignatureLiesInsideItMustStartInARange) {
    LoadShippedCatalogue();
    for (ListedRow& row : host.rows) row.selected = row.extension.rfind("MOD", 0) == 0;
    const Bytes mod =
        ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "walkers/tracker/four.mod");
    ASSERT_GT(mod.size(), 2000u);
    Bytes bytes = Junk(400'000, 9);
    for (std::size_t start : {10'000u, 200'000u}) {
        std::copy(mod.begin(), mod.end(), bytes.begin() + static_cast<long>(start));
    }
    WriteBytes(source, bytes);
    // The first module lies wholly in a range; the second's start does not, its tag does.
    const Run run = Search({{10'000, mod.size()}, {200'500, 100'000}}, 2);
    EXPECT_EQ(run.offsets, std::vector<std::uint64_t>{10'000});
    EXPECT_EQ(Output("File0001.mod"), mod);
}

}  // namespace
}  // namespace vantrelo::testing
