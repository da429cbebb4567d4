// Whole searches over sources with files in two pieces: the one read and the per-kind passes
// write every file whole from its two pieces, pass over neither piece's inner hits but find
// the files in the gap, and write what they wrote before when rejoining is off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/compile_signature.h"
#include "catalogue/format_table.h"
#include "core/file_services.h"
#include "core/path_text.h"
#include "engine/size_resolution.h"
#include "probes/structure_walkers.h"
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

    int RowOf(const std::string& extension) const {
        for (int row : rows) {
            if (host.rows[static_cast<std::size_t>(row)].extension == extension) return row;
        }
        ADD_FAILURE() << "no row " << extension;
        return rows[0];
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

// A look for a second piece goes on window by window as the search reads them, so that the
// blocks it tries are the search's own reads; it gives what looking at once gives (the
// walker on its own, reading what it needs): the same pieces, the same places tried and
// held, and the same files whatever the gap, with threads reading ahead or without, in one
// read and in the passes. The hits behind it wait and are named as they would have been.
TEST_F(RejoinSearchTest, LooksThatGoOnWithTheReadGiveWhatLookingAtOnceGives) {
    struct Layout {
        const char* file;
        std::size_t block;
        CutAt cut;
        Gap gap;
        std::size_t blocks;  // of the gap
        bool withRest;
    };
    const Layout layouts[] = {
        {"boundary.png", 4096, CutAt::Data, Gap::Zeros, 300, true},  // past the slots
        {"header.png", 512, CutAt::Header, Gap::OtherFile, 5, true},
        {"boundary.png", 4096, CutAt::Boundary, Gap::Decoy, 40, true},
        {"boundary.png", 4096, CutAt::Data, Gap::Zeros, 4, false},  // no second piece
        {"boundary.ogg", 4096, CutAt::Data, Gap::WholeDecoy, 2, true},
        {"header.ogg", 512, CutAt::Header, Gap::Zeros, 2500, true},
        {"boundary.ogg", 4096, CutAt::Boundary, Gap::TruncatedDecoy, 8, false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(std::string(layout.file) + ", cut " + CutName(layout.cut) + ", gap of " +
                     GapName(layout.gap) + (layout.withRest ? "" : ", no second piece"));
        const Bytes file = TwoPieceFixture(layout.file);
        const std::size_t cut = FindCut(file, layout.block, layout.cut);
        ASSERT_GT(cut, 0u);
        const bool ogg = std::string(layout.file).ends_with(".ogg");
        const Bytes decoy = TwoPieceFixture(ogg ? "decoy.ogg" : "decoy.png");
        TwoPieceSource laid =
            LayInTwoPieces(file, cut, GapBytes(layout.gap, layout.block, layout.blocks, decoy),
                           3 * 4096, layout.withRest);
        // A second file of the format after it, whose name waits for the look.
        laid.bytes.insert(laid.bytes.end(), file.begin(), file.end());
        laid.bytes.resize(laid.bytes.size() + 4000, 0x11);
        WriteBytes(source, laid.bytes);

        // The walker on its own, looking at once.
        const int row = RowOf(ogg ? "OGG" : "PNG");
        SignaturePattern pattern;
        ASSERT_TRUE(CompileSignature(FormatTable[row], pattern).empty());
        char16_t units[kPathUnits];
        ASSERT_TRUE(StorePathUnits(source, units));
        FileHandle handle = OpenExistingForReading(units);
        ASSERT_TRUE(handle.IsOpen());
        auto buffers = std::make_unique<ProbeBuffers>();
        HitContext hit;
        hit.source = handle;
        hit.sourceSize = laid.bytes.size();
        hit.hitOffset = laid.offset;
        hit.buffers = buffers.get();
        hit.rejoin = true;
        const HitSizing atOnce = SizeHit(hit, FindStructureWalker(pattern.structure));
        CloseFile(handle);
        EXPECT_GT(atOnce.joinsTried, 0u);
        EXPECT_EQ(atOnce.joinAt != 0, layout.withRest);

        const ModeRun perKind = ExpectOneReadAsPerKind(host, source, destination, {row}, true);
        ASSERT_FALSE(perKind.hits.empty());
        const ToldHit& told = perKind.hits.front();
        EXPECT_EQ(told.offset, laid.offset);
        EXPECT_EQ(told.size, atOnce.size);
        EXPECT_EQ(told.joinAt, atOnce.joinAt);
        EXPECT_EQ(told.resumeAt, atOnce.resumeAt);
        EXPECT_EQ(told.joinsTried, atOnce.joinsTried);
        EXPECT_EQ(told.joinsHeld, atOnce.joinsHeld);
        // The file after it, named after it.
        EXPECT_EQ(perKind.hits.back().bytesWritten, file.size());
        EXPECT_GT(perKind.hits.back().name, told.name.empty() ? "" : told.name);
    }
}

// Past the most looks that go on at once, a look ends when it starts; past the most hits
// that wait behind looks, the looks end at once: either way each hit comes to what looking
// at once gives, in order.
TEST_F(RejoinSearchTest, ManyLooksAndManyHitsBehindThemGiveWhatLookingAtOnceGives) {
    const Bytes file = TwoPieceFixture("boundary.png");
    const std::size_t cut = FindCut(file, 4096, CutAt::Data);
    Bytes bytes = Junk(4096, 9);
    std::vector<std::size_t> starts;
    // Twenty first pieces, each with no second piece, the last with one far on.
    for (int k = 0; k < 20; ++k) {
        bytes.resize((bytes.size() + 4095) / 4096 * 4096, 0x11);
        starts.push_back(bytes.size());
        bytes.insert(bytes.end(), file.begin(), file.begin() + static_cast<long>(cut));
        const Bytes junk = Junk(5000, static_cast<std::uint32_t>(k));
        bytes.insert(bytes.end(), junk.begin(), junk.end());
    }
    bytes.resize((bytes.size() + 300000) / 4096 * 4096, 0);
    bytes.insert(bytes.end(), file.begin() + static_cast<long>(cut), file.end());
    // Then more signatures than may wait, each of no picture.
    const Bytes signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 9};
    for (int k = 0; k < 5000; ++k) bytes.insert(bytes.end(), signature.begin(), signature.end());
    bytes.resize(bytes.size() + 2000, 0x11);
    WriteBytes(source, bytes);

    char16_t units[kPathUnits];
    ASSERT_TRUE(StorePathUnits(source, units));
    FileHandle handle = OpenExistingForReading(units);
    ASSERT_TRUE(handle.IsOpen());
    auto buffers = std::make_unique<ProbeBuffers>();
    std::vector<HitSizing> atOnce;
    for (std::size_t start : starts) {
        HitContext hit;
        hit.source = handle;
        hit.sourceSize = bytes.size();
        hit.hitOffset = start;
        hit.buffers = buffers.get();
        hit.rejoin = true;
        atOnce.push_back(SizeHit(hit, WalkPng));
    }
    CloseFile(handle);
    EXPECT_GT(atOnce.back().joinAt, 0u);

    const ModeRun perKind = ExpectOneReadAsPerKind(host, source, destination, {RowOf("PNG")}, true);
    ASSERT_GE(perKind.hits.size(), starts.size() + 5000);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        SCOPED_TRACE(k);
        const ToldHit& told = perKind.hits[k];
        EXPECT_EQ(told.offset, starts[k]);
        EXPECT_EQ(told.size, atOnce[k].size);
        EXPECT_EQ(told.joinAt, atOnce[k].joinAt);
        EXPECT_EQ(told.resumeAt, atOnce[k].resumeAt);
        EXPECT_EQ(told.joinsTried, atOnce[k].joinsTried);
        EXPECT_EQ(told.joinsHeld, atOnce[k].joinsHeld);
    }
}

// A picture whose image data is one chunk of 77 KB, cut inside it, with a copy of itself in
// the gap (its chunks are alike, so the quick test holds where each of them lies): the CRC
// of the chunk for each of its 128 cuts comes from one read of each piece, and the file is
// joined as looking at once joins it, reading the file some twenty times, not for each cut.
TEST_F(RejoinSearchTest, ALargeChunkInTwoPiecesIsCheckedOnceAGap) {
    const Bytes file = TwoPieceFixture("one_idat.png");
    const std::size_t cut = 64 * 1024;
    Bytes gap = file;
    gap.resize(40 * 4096, 0);
    const TwoPieceSource laid = LayInTwoPieces(file, cut, gap);
    WriteBytes(source, laid.bytes);

    char16_t units[kPathUnits];
    ASSERT_TRUE(StorePathUnits(source, units));
    FileHandle handle = OpenExistingForReading(units);
    ASSERT_TRUE(handle.IsOpen());
    auto buffers = std::make_unique<ProbeBuffers>();
    HitContext hit;
    hit.source = handle;
    hit.sourceSize = laid.bytes.size();
    hit.hitOffset = laid.offset;
    hit.buffers = buffers.get();
    hit.rejoin = true;
    const ReadCount before = ReadsSoFar();
    const HitSizing atOnce = SizeHit(hit, WalkPng);
    const ReadCount after = ReadsSoFar();
    CloseFile(handle);
    EXPECT_EQ(atOnce.joinAt, cut);
    EXPECT_EQ(atOnce.resumeAt, laid.resume);
    EXPECT_EQ(static_cast<std::size_t>(atOnce.size), file.size());
    EXPECT_LT(after.bytes - before.bytes, 30 * file.size());  // once per cut: some 2,900 times

    const ModeRun run = ExpectOneReadAsPerKind(host, source, destination, {RowOf("PNG")});
    ASSERT_FALSE(run.hits.empty());
    EXPECT_EQ(run.hits.front().joinAt, atOnce.joinAt);
    EXPECT_EQ(run.hits.front().joinsTried, atOnce.joinsTried);
    EXPECT_EQ(run.hits.front().joinsHeld, atOnce.joinsHeld);
    EXPECT_EQ(run.hits.front().bytes, file);
}

// A look reads no more than the walks of its file do: the source once, window by window, and
// the file's own bytes again (its walk made again with the look's answer), where a look made
// at once read on to the end of its reach, here the rest of the source.
TEST_F(RejoinSearchTest, ALookReadsTheSourceOnce) {
    const Bytes file = TwoPieceFixture("boundary.png");
    const std::size_t cut = FindCut(file, 4096, CutAt::Data);
    const TwoPieceSource laid = LayInTwoPieces(file, cut, GapBytes(Gap::Zeros, 4096, 500, {}));
    Bytes bytes = laid.bytes;
    bytes.resize(bytes.size() + 6 * 1024 * 1024, 0x11);
    WriteBytes(source, bytes);
    for (int workers : {0, 3}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        ModeOptions options;
        options.dryRun = true;
        options.readAheadWorkers = workers;
        const ReadCount before = ReadsSoFar();
        const ModeRun run = RunInMode(host, source, destination, {RowOf("PNG")}, options);
        const ReadCount after = ReadsSoFar();
        ASSERT_EQ(run.result.filesWritten, 1);
        EXPECT_GT(run.hits.front().joinAt, 0u);
        const std::uint64_t windows = (bytes.size() + kWindowSize - 1) / kWindowSize;
        EXPECT_LE(after.bytes - before.bytes, bytes.size() + windows * kWindowLookahead +
                                                  4 * (file.size() + kStructureBlockSize));
    }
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
