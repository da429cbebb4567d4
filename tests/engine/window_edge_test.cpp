// A file whose signature begins in a window's last nine bytes is found where it lies and
// sized exactly as in the middle of a window: the match test and the walk's first look see
// the source's own bytes past the window. Every real fixture, every shipped kind, each of
// the nine last positions, in the one read and in the per-kind passes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/scan_window.h"
#include "support/search_fixture.h"
#include "support/search_modes.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kFixtures = VANTRELO_FIXTURES;

// The hits of a search as they lie relative to where the file was laid.
struct LaidHit {
    int row;
    std::int64_t at;
    std::int64_t size;
    NoFileReason reason;
    auto Key() const { return std::tie(row, at, size, reason); }
    bool operator<(const LaidHit& other) const { return Key() < other.Key(); }
    bool operator==(const LaidHit& other) const { return Key() == other.Key(); }
};

void PrintTo(const LaidHit& hit, std::ostream* out) {
    *out << "row " << hit.row << " at +" << hit.at << " size " << hit.size;
}

class WindowEdgeTest : public SearchTest {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        LoadShippedCatalogue();
        for (std::size_t i = 0; i < host.rows.size(); ++i) rows.push_back(static_cast<int>(i));
    }

    // The hits of a dry run over file laid at offset in filler, with 3,000 bytes after it.
    std::vector<LaidHit> HitsWhenLaidAt(const Bytes& file, std::size_t offset, SearchMode mode) {
        Bytes bytes(offset, 0x11);
        bytes.insert(bytes.end(), file.begin(), file.end());
        bytes.resize(bytes.size() + 3000, 0x11);
        WriteBytes(source, bytes);
        ModeOptions options;
        options.mode = mode;
        options.dryRun = true;
        ModeRun run = RunInMode(host, source, destination, rows, options);
        std::vector<LaidHit> hits;
        for (const ToldHit& hit : run.hits) {
            hits.push_back(
                {hit.row, static_cast<std::int64_t>(hit.offset) - static_cast<std::int64_t>(offset),
                 hit.size, hit.reason});
        }
        std::sort(hits.begin(), hits.end());
        return hits;
    }

    std::vector<int> rows;
};

TEST_F(WindowEdgeTest, EveryFixtureAtEachOfTheNineLastPositionsIsFoundAsMidWindow) {
    int files = 0;
    for (const char* folder : {"media", "walkers/image", "walkers/media", "walkers/tiff_sound",
                               "walkers/tracker", "walkers/office", "walkers/programs", "walkers/fonts",
                               "walkers/packs", "walkers/icns_lnk", "walkers/broadcast",
                               "walkers/heif_jp2", "walkers/quicktime"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kFixtures / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".sh" || extension == ".py" || extension == ".tar") continue;
            SCOPED_TRACE(entry.path().string());
            const Bytes file = ReadBytes(entry.path());
            // The file's own hit, and whatever lies inside it; a fixture of a kind the
            // catalogue has no row for is passed over.
            const std::vector<LaidHit> mid = HitsWhenLaidAt(file, 20000, SearchMode::OneRead);
            if (std::none_of(mid.begin(), mid.end(),
                             [](const LaidHit& hit) { return hit.at == 0; })) {
                continue;
            }
            for (std::size_t back = 1; back <= 9; ++back) {
                SCOPED_TRACE("its first byte " + std::to_string(back) + " before the edge");
                const std::size_t offset = kWindowSize - back;
                EXPECT_EQ(HitsWhenLaidAt(file, offset, SearchMode::OneRead), mid);
                if (back == 1 || back == 9) {
                    EXPECT_EQ(HitsWhenLaidAt(file, offset, SearchMode::PerKind), mid);
                }
            }
            ++files;
        }
    }
    EXPECT_GE(files, 90);
}

}  // namespace
}  // namespace vantrelo::testing
