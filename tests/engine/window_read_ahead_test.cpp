// Reading ahead on worker threads: the scan gets every window in source order exactly as
// reading it itself gives it (its bytes, the source's bytes past them, the 00 after those,
// the sectors that failed) with exactly MatchAt's hits for each kind, whatever the number of
// workers; ending part-way stops the workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "catalogue/compile_signature.h"
#include "core/file_services.h"
#include "core/path_text.h"
#include "engine/signature_search.h"
#include "engine/window_read_ahead.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

// Lays the given bytes from position 0 on. A negative value skips its position, so {-1, 0x57,
// 0x41, 0x56} sets positions 1 to 3 and leaves 0, and everything from 4 on, as a new
// SignaturePattern has it. The list's length is not checked against the pattern's arrays.
SignaturePattern Fixed(std::initializer_list<int> bytes) {
    SignaturePattern pattern;
    int k = 0;
    for (int b : bytes) {
        if (b >= 0) {
            pattern.bytes[k] = static_cast<std::uint8_t>(b);
            pattern.isWildcard[k] = false;
        }
        ++k;
    }
    return pattern;
}

// The faults are set for the whole process, not for one handle. Clearing them in the destructor
// also covers a failed ASSERT, which returns from the test early and would otherwise leave them to
// the next one.
struct Faults {
    explicit Faults(std::vector<ByteRange> ranges) { SetReadFaultsForTesting(std::move(ranges)); }
    ~Faults() { SetReadFaultsForTesting({}); }
};

class WindowReadAheadTest : public SearchTest {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        // A signature of the sweep, one that keeps its own search (no two bytes other than
        // 00 in a row), and one with a wildcard first.
        // Two more that differ from the second in one byte, so that the three share one
        // search.
        for (const SignaturePattern& pattern :
             {Fixed({0x42, 0x4D, 0x36}), Fixed({0x00, 0x00, 0x02, 0x00, 0x00}),
              Fixed({-1, 0x57, 0x41, 0x56}), Fixed({0x00, 0x00, 0x0A, 0x00, 0x00}),
              Fixed({-1, 0x00, 0x0B, 0x00, 0x00})}) {
            searches.emplace_back();
            PrepareSignatureSearch(pattern, searches.back());
        }
        // Pointers are taken only once searches has stopped growing: another emplace_back could
        // move its elements and leave kinds dangling.
        for (const SignatureSearch& search : searches) kinds.push_back(&search);
        prepared.Prepare(kinds);
    }

    // A source of length bytes, random but for signatures across and beside window edges.
    Bytes Laid(std::uint64_t length) const {
        Bytes bytes(length);
        std::mt19937 random(7);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random() % 7 == 0 ? 0 : random());
        const Bytes pieces[] = {{0x42, 0x4D, 0x36},       {0x00, 0x00, 0x02, 0x00, 0x00},
                                {0x11, 0x57, 0x41, 0x56}, {0x00, 0x00, 0x0A, 0x00, 0x00},
                                {0x07, 0x00, 0x0B, 0x00, 0x00}};
        for (std::uint64_t edge = kWindowSize; edge < length + kWindowSize; edge += kWindowSize) {
            for (std::uint64_t back : {0u, 1u, 2u, 4u, 9u, 700u}) {
                const Bytes& piece = pieces[(edge / kWindowSize + back) % 5];
                if (edge < back || edge - back + piece.size() > length) continue;
                for (std::size_t k = 0; k < piece.size(); ++k) bytes[edge - back + k] = piece[k];
            }
        }
        return bytes;
    }

    std::vector<SignatureSearch> searches;
    // The position of a search here is the kind number by which a window's hits are looked up.
    std::vector<const SignatureSearch*> kinds;
    MultiSignatureSearch prepared;
};

TEST_F(WindowReadAheadTest, EveryWindowComesInOrderAsReadingItThereGivesIt) {
    struct Case {
        const char* what;
        std::uint64_t length;
        std::vector<ByteRange> faults;
    };
    const Case cases[] = {
        {"just over one window", kWindowSize + 1, {}},
        {"whole windows", 3 * kWindowSize, {}},
        {"more windows than slots, the last shorter than a signature", 40 * kWindowSize + 5, {}},
        {"bad sectors in several windows, one across an edge",
         30 * kWindowSize + 4000,
         {{1000, 600}, {5 * kWindowSize - 100, 300}, {17 * kWindowSize + 20000, 5000}}},
    };
    char16_t path[kPathUnits];
    ASSERT_TRUE(StorePathUnits(source, path));
    for (const Case& c : cases) {
        const Bytes bytes = Laid(c.length);
        WriteBytes(source, bytes);
        Faults faults(c.faults);
        for (int workers : {1, 2, 5}) {
            SCOPED_TRACE(std::string(c.what) + ", workers " + std::to_string(workers));
            FileHandle file = OpenExistingForReading(path);
            ASSERT_TRUE(file.IsOpen());
            FileHandle reference = file;
            std::uint64_t windows = 0;
            std::size_t hits = 0;
            {
                WindowReadAhead ahead(file, WindowPlan(c.length, {{0, c.length}}), prepared, workers);
                for (std::uint64_t start = 0; start < c.length; start += kWindowSize, ++windows) {
                    const SearchedWindow& got = ahead.Next();
                    const auto length = static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(kWindowSize, c.length - start));
                    ASSERT_EQ(got.start, start);
                    ASSERT_EQ(got.length, length);
                    // The window, then the source's own bytes up to the look-ahead's end.
                    std::vector<std::uint8_t> expected(kWindowSize + kWindowPadding, 0);
                    ReadErrorLog log;
                    reference.readErrors = &log;
                    const auto held = static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(length + kWindowLookahead, c.length - start));
                    ReadFileAt(reference, start, expected.data(), held);
                    ASSERT_EQ(got.held, held);
                    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got.data));
                    ASSERT_EQ(got.readErrors.Ranges(), log.Ranges());
                    ASSERT_EQ(got.begin.size(), kinds.size() + 1);
                    for (std::size_t k = 0; k < kinds.size(); ++k) {
                        std::vector<std::uint32_t> matches;
                        for (std::uint32_t p = 0; length >= kSignatureLength && p < length; ++p) {
                            if (MatchAt(kinds[k]->pattern, expected.data(), p))
                                matches.push_back(p);
                        }
                        const std::vector<std::uint32_t> found(
                            got.hits.begin() + static_cast<long>(got.begin[k]),
                            got.hits.begin() + static_cast<long>(got.begin[k + 1]));
                        ASSERT_EQ(found, matches) << "kind " << k << ", window at " << start;
                        hits += found.size();
                    }
                }
            }
            CloseFile(file);
            EXPECT_EQ(windows, (c.length + kWindowSize - 1) / kWindowSize);
            EXPECT_GE(hits, windows);
        }
    }
}

TEST_F(WindowReadAheadTest, AWindowWithMoreHitsThanASlotListsIsLeftToTheScan) {
    // The first signature every 8 bytes in the second window: 8,191 hits there.
    Bytes bytes = Laid(3 * kWindowSize);
    for (std::size_t at = kWindowSize; at + 8 <= 2 * kWindowSize; at += 8) {
        bytes[at] = 0x42, bytes[at + 1] = 0x4D, bytes[at + 2] = 0x36;
    }
    WriteBytes(source, bytes);
    char16_t path[kPathUnits];
    ASSERT_TRUE(StorePathUnits(source, path));
    FileHandle file = OpenExistingForReading(path);
    ASSERT_TRUE(file.IsOpen());
    {
        WindowReadAhead ahead(file, WindowPlan(bytes.size(), {{0, bytes.size()}}), prepared, 2);
        for (bool crowded : {false, true, false}) {
            const SearchedWindow& window = ahead.Next();
            EXPECT_EQ(window.tooManyHits, crowded);
            EXPECT_EQ(window.hits.empty(), crowded);
            EXPECT_EQ(window.begin.back(), window.hits.size());
            EXPECT_TRUE(std::equal(bytes.begin() + static_cast<long>(window.start),
                                   bytes.begin() + static_cast<long>(window.start + window.length),
                                   window.data));
        }
    }
    CloseFile(file);
}

// The search of one window gives each kind its hits in rising order, asked for from any point,
// again from an earlier one too; a window of its own hits everywhere (more than a search keeps
// room for) and then a sparse one give exactly theirs.
TEST_F(WindowReadAheadTest, EachKindsHitsAreAskedForFromAnyPointOfTheWindow) {
    struct Window {
        const char* what;
        Bytes bytes;
    };
    Bytes crowded = Laid(kWindowSize + kWindowPadding);
    for (std::size_t at = 0; at + 3 <= kWindowSize; at += 3) {
        crowded[at] = 0x42, crowded[at + 1] = 0x4D, crowded[at + 2] = 0x36;
    }
    Bytes sparse = Laid(2 * kWindowSize + kWindowPadding);
    sparse.erase(sparse.begin(), sparse.begin() + kWindowSize);  // its edge hits at the start
    const Window windows[] = {{"sparse", sparse}, {"crowded", crowded}, {"sparse again", sparse}};
    MultiSignatureSearch search;
    search.PrepareAsCopyOf(prepared);
    for (const Window& w : windows) {
        SCOPED_TRACE(w.what);
        Bytes data = w.bytes;
        std::fill(data.begin() + kWindowSize, data.end(), 0);
        search.SearchWindow(data.data(), kWindowSize);
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            std::vector<std::uint32_t> expected;
            for (std::uint32_t p = 0; p < kWindowSize; ++p) {
                if (MatchesAt(*kinds[k], data.data(), p)) expected.push_back(p);
            }
            std::vector<std::uint32_t> found;
            for (std::uint32_t p = search.NextHit(k, 0); p < kWindowSize;
                 p = search.NextHit(k, p + 1)) {
                found.push_back(p);
            }
            EXPECT_EQ(found, expected) << "kind " << k;
            for (std::uint32_t from : {0u, 1u, 30000u, 29999u, 65534u, 2u, 0u}) {
                const auto next = std::lower_bound(expected.begin(), expected.end(), from);
                EXPECT_EQ(search.NextHit(k, from), next == expected.end() ? kWindowSize : *next)
                    << "kind " << k << " from " << from;
            }
        }
    }
}

TEST_F(WindowReadAheadTest, EndingPartWayStopsTheWorkers) {
    const std::uint64_t length = 200 * kWindowSize;
    WriteBytes(source, Laid(length));
    char16_t path[kPathUnits];
    ASSERT_TRUE(StorePathUnits(source, path));
    FileHandle file = OpenExistingForReading(path);
    ASSERT_TRUE(file.IsOpen());
    for (int taken : {0, 1, 7}) {
        for (int workers : {1, 4}) {
            WindowReadAhead ahead(file, WindowPlan(length, {{0, length}}), prepared, workers);
            for (int i = 0; i < taken; ++i) {
                EXPECT_EQ(ahead.Next().start, static_cast<std::uint64_t>(i) * kWindowSize);
            }
        }  // returns only once every worker has ended
    }
    CloseFile(file);
}

}  // namespace
}  // namespace vantrelo::testing
