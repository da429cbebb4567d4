// A source with unreadable sectors: the bad bytes read as zeros, every other byte still
// read, the search carried through, and the ranges told in the result and on each file.
#include <gtest/gtest.h>

#include <map>

#include "core/file_services.h"
#include "core/path_text.h"
#include "core/read_errors.h"
#include "engine/search_request.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

// Ends the injected faults however a test ends.
struct Faults {
    explicit Faults(std::vector<ByteRange> ranges) { SetReadFaultsForTesting(std::move(ranges)); }
    ~Faults() { SetReadFaultsForTesting({}); }
};

TEST(ReadErrorLogTest, KeepsTouchingAndOverlappingRangesAsOne) {
    ReadErrorLog log;
    log.Add(1024, 512);
    log.Add(0, 512);
    log.Add(1536, 512);  // touches the first
    log.Add(1024, 512);  // the same bytes again
    log.Add(100, 10);    // inside the second
    log.Add(4096, 0);    // nothing
    EXPECT_EQ(log.Ranges(), (std::vector<ByteRange>{{0, 512}, {1024, 1024}}));
    log.Add(400, 700);  // bridges both
    EXPECT_EQ(log.Ranges(), (std::vector<ByteRange>{{0, 2048}}));
    EXPECT_TRUE(log.Overlaps(2047, 1));
    EXPECT_FALSE(log.Overlaps(2048, 100));
}

class ReadFaultTest : public SearchTest {};

TEST_F(ReadFaultTest, ABadStretchReadsAsZerosSectorBySectorAndTheRestIsRead) {
    Bytes data(10000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251 + 1);
    WriteBytes(source, data);
    char16_t path[kPathUnits];
    ASSERT_TRUE(StorePathUnits(source, path));
    // Bytes 1100 to 2099 are bad: the sectors 1024 to 2559 are lost, no more.
    Faults faults({{1100, 1000}});
    FileHandle file = OpenExistingForReading(path);
    ASSERT_TRUE(file.IsOpen());
    ReadErrorLog log;
    file.readErrors = &log;
    Bytes got(9000, 0xEE);
    EXPECT_EQ(ReadFileAt(file, 1000, got.data(), got.size()), 9000u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::uint64_t at = 1000 + i;
        bool lost = at >= 1100 && at < 2560;
        // A read that starts before the bad bytes delivers up to them; the sector holding
        // the first bad byte is lost from where that read stopped.
        if (at >= 1100 && at < 1536) lost = true;
        ASSERT_EQ(got[i], lost ? 0 : data[at]) << "at " << at;
    }
    EXPECT_EQ(log.Ranges(), (std::vector<ByteRange>{{1100, 1460}}));
    EXPECT_EQ(LastFileError(), EIO);
    // Past the end nothing is delivered, bad or not.
    EXPECT_EQ(ReadFileAt(file, 10000, got.data(), 10), 0u);
    CloseFile(file);
}

struct ModeCase {
    const char* what;
    SearchMode mode;
};

class FaultObserver : public SearchObserver {
  public:
    void OnHit(const HitRecord& hit) override {
        if (hit.written) unread[hit.offset] = hit.holdsUnreadBytes;
    }
    std::map<std::uint64_t, bool> unread;
};

TEST_F(ReadFaultTest, ASearchOverBadSectorsCompletesAndTellsWhichBytesAndFiles) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") + Section("SND", "Audio", "57 41", "2"));
    // Two bitmaps and a sound; a bad stretch inside the second bitmap, another in a gap.
    Bytes first = Concat({{0x42, 0x4D}, LittleEndian32(3000), Bytes(2994, 0x11)});
    Bytes second = Concat({{0x42, 0x4D}, LittleEndian32(5000), Bytes(4994, 0x22)});
    Bytes sound = Concat({{0x57, 0x41}, LittleEndian32(1000), Bytes(994, 0x33)});
    WriteBytes(source, Lay(200000, {{100, first}, {70000, second}, {150000, sound}}));
    const std::vector<ByteRange> bad = {{72192, 1024}, {140288, 512}};
    for (const ModeCase& c :
         {ModeCase{"per kind", SearchMode::PerKind}, ModeCase{"one read", SearchMode::OneRead}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(destination);
        std::filesystem::create_directory(destination);
        host.SelectAll();
        ASSERT_TRUE(StorePathUnits(source, g_sourcePath));
        ASSERT_TRUE(StorePathUnits(destination, g_destinationPath));
        FaultObserver observer;
        SearchRequest request;
        request.sourcePath = g_sourcePath;
        request.destinationPath = g_destinationPath;
        request.rows = SelectedRows(host);
        request.mode = c.mode;
        request.observer = &observer;
        SearchResult result;
        {
            Faults faults(bad);
            result = RunSearch(host, request);
        }
        g_stopRequested = 0;
        EXPECT_EQ(result.outcome, SearchOutcome::Finished);
        EXPECT_EQ(result.filesWritten, 3);
        EXPECT_EQ(result.readErrors, bad);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(Output("File0001.bmp"), first);
        EXPECT_EQ(Output("File0001.snd"), sound);
        Bytes expected = second;
        std::fill_n(expected.begin() + (72192 - 70000), 1024, 0);
        EXPECT_EQ(Output("File0002.bmp"), expected);
        EXPECT_EQ(observer.unread,
                  (std::map<std::uint64_t, bool>{{100, false}, {70000, true}, {150000, false}}));
    }
}

}  // namespace
}  // namespace vantrelo::testing
