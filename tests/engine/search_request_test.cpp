// A search as a request and a result: every hit told to the observer, and a dry run that
// names exactly what the real run then writes while touching nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "core/globals.h"
#include "core/messages.h"
#include "core/path_text.h"
#include "engine/search_request.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

struct SeenHit {
    std::uint64_t offset;
    bool written;
    std::string name;
    std::uint64_t bytes;
    NoFileReason reason;
    SizeRule rule;
    Bytes copied;
};

class KeepingObserver : public SearchObserver {
  public:
    void OnHit(const HitRecord& hit) override {
        std::string name;
        if (hit.outputPath != nullptr) {
            name = std::filesystem::path(PathUnitsToString(hit.outputPath)).filename().string();
        }
        hits.push_back({hit.offset, hit.written, name, hit.bytesWritten, hit.sizing.reason,
                        hit.sizing.rule, pending});
        pending.clear();
    }
    bool WantsBytes() const override { return true; }
    void OnBytes(const std::uint8_t* data, std::size_t count) override {
        pending.insert(pending.end(), data, data + count);
    }
    std::vector<SeenHit> hits;
    Bytes pending;
};

class SearchRequestTest : public SearchTest {
  protected:
    // A search of the selected rows; asked changes the request first.
    SearchResult Search(bool dryRun, KeepingObserver& observer,
                        const std::function<void(SearchRequest&)>& asked = {}) {
        EXPECT_TRUE(StorePathUnits(source, g_sourcePath));
        EXPECT_TRUE(StorePathUnits(destination, g_destinationPath));
        SearchRequest request;
        request.sourcePath = g_sourcePath;
        request.destinationPath = g_destinationPath;
        request.rows = SelectedRows(host);
        request.dryRun = dryRun;
        request.observer = &observer;
        if (asked) asked(request);
        g_stopRequested = 0;
        SearchResult result = RunSearch(host, request);
        g_stopRequested = 0;
        return result;
    }
};

TEST_F(SearchRequestTest, ADryRunNamesWhatTheRealRunWritesAndTouchesNothing) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") + Section("WAV", "Audio", "57 41", "2"));
    host.SelectAll();
    // Real, size 0, real bitmaps around a taken name; one sound.
    WriteBytes(source, Lay(400, {{10, Concat({{0x42, 0x4D}, LittleEndian32(20)})},
                                 {100, Concat({{0x42, 0x4D}, LittleEndian32(0)})},
                                 {200, Concat({{0x42, 0x4D}, LittleEndian32(30)})},
                                 {300, Concat({{0x57, 0x41}, LittleEndian32(5)})}}));
    WriteText(destination / "File0002.bmp", "taken");
    const auto old = std::chrono::floor<std::chrono::seconds>(
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    SetLastWriteTime(destination, old);

    KeepingObserver dry;
    SearchResult planned = Search(true, dry);
    EXPECT_EQ(planned.outcome, SearchOutcome::Finished);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"File0002.bmp"});
    EXPECT_EQ(std::filesystem::last_write_time(destination), old);

    KeepingObserver real;
    SearchResult done = Search(false, real);
    EXPECT_EQ(done.outcome, SearchOutcome::Finished);
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"File0001.bmp", "File0001.wav", "File0002.bmp",
                                                   "File0003.bmp"}));

    ASSERT_EQ(real.hits.size(), 4u);
    ASSERT_EQ(dry.hits.size(), 4u);
    const std::vector<std::string> names = {"File0001.bmp", "", "File0003.bmp", "File0001.wav"};
    const std::uint64_t offsets[] = {10, 100, 200, 300};
    const std::uint64_t bytes[] = {20, 0, 30, 13};  // a wav size field counts 8 more
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        for (const KeepingObserver* seen : {&dry, &real}) {
            EXPECT_EQ(seen->hits[i].offset, offsets[i]);
            EXPECT_EQ(seen->hits[i].name, names[i]);
            EXPECT_EQ(seen->hits[i].written, !names[i].empty());
            EXPECT_EQ(seen->hits[i].bytes, bytes[i]);
            EXPECT_EQ(seen->hits[i].rule, SizeRule::SizeField);
        }
        if (!names[i].empty()) EXPECT_EQ(Output(names[i]), real.hits[i].copied);
        EXPECT_EQ(real.hits[i].copied.size(), bytes[i]);
        EXPECT_TRUE(dry.hits[i].copied.empty());
    }
    EXPECT_EQ(real.hits[1].reason, NoFileReason::NotPositive);
    EXPECT_EQ(done.filesWritten, 3);
    EXPECT_EQ(done.bytesWritten, 63u);
    EXPECT_EQ(planned.filesWritten, 3);
}

TEST_F(SearchRequestTest, TheResultTellsAFailureWithItsMessageAndAStop) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") + "[ANY]\ntype=Other\n\n");
    host.SelectAll();
    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, LittleEndian32(8)})}}));
    KeepingObserver observer;
    SearchResult failed = Search(false, observer);
    EXPECT_EQ(failed.outcome, SearchOutcome::Failed);
    EXPECT_EQ(failed.message, kInvalidFormatDefinition);
    EXPECT_EQ(failed.filesWritten, 1);

    host.SelectOnly({0});
    host.onPump = [](int) { g_stopRequested = 1; };
    SearchResult stopped = Search(false, observer);
    EXPECT_EQ(stopped.outcome, SearchOutcome::Stopped);
    EXPECT_TRUE(stopped.message.empty());
}

}  // namespace
}  // namespace vantrelo::testing

namespace vantrelo::testing {
namespace {

// A search of a stretch of the source: only the hits that start in it, numbered as for a
// search of that stretch, each sized as usual (the last one runs past the stretch), and a
// signature at the stretch's last positions seen with the source's own bytes after it.
TEST_F(SearchRequestTest, AStretchOfTheSourceGivesTheHitsThatStartInIt) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D 36", "2"));
    host.SelectAll();
    // 42 4D and a size of 0x136: its low byte is the signature's third.
    Bytes a = Concat({{0x42, 0x4D}, LittleEndian32(0x136)});
    a.resize(0x136, 0x5A);
    const std::uint64_t start = 100000;
    const std::uint64_t length = 3 * 65535 + 1000;
    const std::uint64_t last = start + length - 1;  // 4D 36 lie past the stretch
    WriteBytes(source, Lay(start + length + 5000, {{5000, a},
                                                   {start - 2, a},  // starts before it
                                                   {start, a},
                                                   {start + 70000, a},
                                                   {last, a},
                                                   {start + length + 1000, a}}));  // after it
    for (int workers : {0, 3}) {
        SCOPED_TRACE(workers);
        std::filesystem::remove_all(destination);
        std::filesystem::create_directory(destination);
        KeepingObserver seen;
        host.progress.clear();
        const SearchResult result = Search(false, seen, [&](SearchRequest& request) {
            request.mode = SearchMode::OneRead;
            request.readAheadWorkers = workers;
            request.rangeOffset = start;
            request.rangeLength = length;
        });
        EXPECT_EQ(result.outcome, SearchOutcome::Finished);
        ASSERT_EQ(seen.hits.size(), 3u);
        EXPECT_EQ(seen.hits[0].offset, start);
        EXPECT_EQ(seen.hits[1].offset, start + 70000);
        EXPECT_EQ(seen.hits[2].offset, last);
        EXPECT_EQ(Outputs(),
                  (std::vector<std::string>{"File0001.bmp", "File0002.bmp", "File0003.bmp"}));
        EXPECT_EQ(Output("File0003.bmp"), a);
        // The bar runs over the stretch: its windows start at 0, 65,535 and 131,070 bytes
        // into it.
        EXPECT_EQ(host.progress, (std::vector<int>{0, 33, 66, 99}));
    }
}

// However short a range's last window is, a hit at its last position is found against the
// source's own bytes past the range: 1 to 9 bytes alone, or after a whole window.
TEST_F(SearchRequestTest, ARangeWhoseLastWindowIsShorterThanASignatureStillFindsItsHits) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D 36 00 00 00 11 22 33 44", "2"));
    host.SelectAll();
    Bytes file = {0x42, 0x4D, 0x36, 0, 0, 0, 0x11, 0x22, 0x33, 0x44};
    file.resize(0x36, 0x5A);
    const std::uint64_t start = 70000;
    for (std::uint64_t windows : {0u, 1u}) {
        for (std::uint64_t tail = 1; tail <= 9; ++tail) {
            const std::uint64_t length = windows * 65535 + tail;
            const std::uint64_t hit = start + length - 1;
            WriteBytes(source, Lay(start + length + 1000, {{hit, file}}));
            for (const auto& [mode, workers] :
                 {std::pair{SearchMode::OneRead, 0}, std::pair{SearchMode::OneRead, 3},
                  std::pair{SearchMode::PerKind, 0}}) {
                SCOPED_TRACE(::testing::Message()
                             << "length " << length << ", workers " << workers
                             << (mode == SearchMode::PerKind ? ", per kind" : ""));
                KeepingObserver seen;
                const SearchResult result = Search(true, seen, [&](SearchRequest& request) {
                    request.mode = mode;
                    request.readAheadWorkers = workers;
                    request.rangeOffset = start;
                    request.rangeLength = length;
                });
                EXPECT_EQ(result.outcome, SearchOutcome::Finished);
                ASSERT_EQ(seen.hits.size(), 1u);
                EXPECT_EQ(seen.hits[0].offset, hit);
                EXPECT_EQ(seen.hits[0].bytes, 0x36u);
                EXPECT_EQ(seen.hits[0].name, "File0001.bmp");
            }
        }
    }
}

}  // namespace
}  // namespace vantrelo::testing
