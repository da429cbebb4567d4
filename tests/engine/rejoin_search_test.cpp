// Whole searches over sources with files in two pieces: the one read and the per-kind passes
// write every file whole from its two pieces, pass over neither piece's inner hits but find
// the files in the gap, and write what they wrote before when rejoining is off.
#include <gtest/gtest.h>

#include "support/search_fixture.h"
#include "support/search_modes.h"
#include "support/two_pieces.h"

namespace vantrelo::testing {
namespace {

class RejoinSearchTest : public SearchTest {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        LoadShippedCatalogue();
        for (std::size_t row = 0; row < host.rows.size(); ++row) {
            const std::string& extension = host.rows[row].extension;
            if (extension == "OGG" || extension == "PNG") rows.push_back(static_cast<int>(row));
        }
        ASSERT_EQ(rows.size(), 2u);
    }

    // Each fixture in two pieces, 4 KiB-aligned, the gap holding a whole decoy of its format
    // (a file of its own) and blocks of it; then a PNG in two 512-byte-aligned pieces whose
    // gap holds an Ogg stream's blocks.
    std::vector<Bytes> LayTheSource() {
        std::vector<Bytes> files;
        Bytes bytes = Junk(4096, 3);
        auto lay = [&](const char* name, std::size_t block, Gap gap, const char* decoy) {
            const Bytes file = TwoPieceFixture(name);
            const std::size_t at = FindCut(file, block, CutAt::Data);
            const Bytes filler = GapBytes(gap, block, 5, TwoPieceFixture(decoy));
            bytes.resize((bytes.size() + 4095) / 4096 * 4096, 0x11);
            bytes.insert(bytes.end(), file.begin(), file.begin() + static_cast<long>(at));
            bytes.insert(bytes.end(), filler.begin(), filler.end());
            bytes.insert(bytes.end(), file.begin() + static_cast<long>(at), file.end());
            files.push_back(file);
        };
        lay("boundary.ogg", 4096, Gap::WholeDecoy, "other.ogg");
        lay("header.ogg", 4096, Gap::Decoy, "decoy.ogg");
        lay("boundary.png", 4096, Gap::WholeDecoy, "decoy.png");
        lay("header.png", 512, Gap::Decoy, "decoy.ogg");
        bytes.resize(bytes.size() + 3000, 0x11);
        WriteBytes(source, bytes);
        return files;
    }

    std::vector<int> rows;
};

TEST_F(RejoinSearchTest, TheOneReadAndThePassesWriteEachFileWholeFromItsTwoPieces) {
    const std::vector<Bytes> files = LayTheSource();
    const ModeRun run = ExpectOneReadAsPerKind(host, source, destination, rows);
    EXPECT_EQ(run.result.outcome, SearchOutcome::Finished);
    // The four files, and the two whole decoys in the gaps (other.ogg, decoy.png).
    std::vector<Bytes> written;
    for (const auto& [name, bytes] : run.files) written.push_back(bytes);
    for (const Bytes& file : files) {
        EXPECT_NE(std::find(written.begin(), written.end(), file), written.end())
            << "a file of " << file.size() << " bytes is not written whole";
    }
    EXPECT_NE(std::find(written.begin(), written.end(), TwoPieceFixture("other.ogg")), written.end());
    EXPECT_NE(std::find(written.begin(), written.end(), TwoPieceFixture("decoy.png")), written.end());
    EXPECT_EQ(run.files.size(), 6u);
    // Each of the four told in two pieces, the second after the first.
    int joined = 0;
    for (const ToldHit& hit : run.hits) {
        if (hit.joinAt == 0) continue;
        ++joined;
        EXPECT_TRUE(hit.written);
        EXPECT_GT(hit.resumeAt, hit.joinAt);
        EXPECT_LT(hit.joinAt, static_cast<std::uint64_t>(hit.size));
    }
    EXPECT_EQ(joined, 4);

    // The dry run names and sizes them the same.
    const ModeRun dry = ExpectOneReadAsPerKind(host, source, destination, rows, true);
    EXPECT_EQ(dry.result.filesWritten, run.result.filesWritten);
}

TEST_F(RejoinSearchTest, WithoutRejoiningNoFileIsJoined) {
    const std::vector<Bytes> files = LayTheSource();
    char16_t sourceUnits[kPathUnits];
    char16_t destinationUnits[kPathUnits];
    ASSERT_TRUE(StorePathUnits(source, sourceUnits));
    ASSERT_TRUE(StorePathUnits(destination, destinationUnits));
    for (bool rejoin : {true, false}) {
        SCOPED_TRACE(rejoin ? "rejoining" : "not rejoining");
        SearchRequest request;
        request.sourcePath = sourceUnits;
        request.destinationPath = destinationUnits;
        request.rows = rows;
        request.mode = SearchMode::OneRead;
        request.dryRun = true;
        request.rejoin = rejoin;
        struct Pieces : TellingObserver {
            using TellingObserver::TellingObserver;
            void OnHit(const HitRecord& hit) override {
                joined += hit.sizing.joinAt > 0 ? 1 : 0;
                TellingObserver::OnHit(hit);
            }
            int joined = 0;
        } told(false);
        request.observer = &told;
        g_filesFound = 0;
        const SearchResult result = RunSearch(host, request);
        EXPECT_EQ(result.outcome, SearchOutcome::Finished);
        EXPECT_EQ(told.joined, rejoin ? 4 : 0);
        // Unjoined, none of the four holds: only the whole decoys in the gaps are files.
        EXPECT_EQ(result.filesWritten, rejoin ? 6 : 2);
    }
}

}  // namespace
}  // namespace vantrelo::testing
