// One read of the source for every selected kind gives what the per-kind passes give: the
// same files with the same bytes, the same result, messages and count, the same hits told
// (in the one read's order), on real fixtures, on the conformance cases and on the mixes
// where the two could part.
#include <gtest/gtest.h>

#include <strings.h>

#include <fstream>
#include <sstream>

#include "core/file_services.h"
#include "core/messages.h"
#include "support/search_fixture.h"
#include "support/search_modes.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kFixtures = VANTRELO_FIXTURES;

Bytes Media(const std::string& name) {
    return ReadBytes(kFixtures / "media" / name);
}

std::vector<int> AllRows(const RecordingHost& host) {
    std::vector<int> rows;
    for (std::size_t i = 0; i < host.rows.size(); ++i) rows.push_back(static_cast<int>(i));
    return rows;
}

class OneReadTest : public SearchTest {
  protected:
    void LoadShipped() {
        std::ifstream in(VANTRELO_SHIPPED_CATALOGUE, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        LoadCatalogue(text.str());
    }
    ModeRun Compare(const std::vector<int>& rows, bool dryRun = false,
                    const std::map<std::string, Bytes>& pre = {}) {
        return ExpectOneReadAsPerKind(host, source, destination, rows, dryRun, pre);
    }
};

TEST_F(OneReadTest, EveryFixtureWithEveryShippedKindGivesThePerKindFiles) {
    LoadShipped();
    int searched = 0;
    std::size_t files = 0;
    for (const char* folder : {"engine", "media"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kFixtures / folder)) {
            if (entry.path().extension() == ".sh") continue;
            SCOPED_TRACE(entry.path().string());
            std::filesystem::copy_file(entry.path(), source,
                                       std::filesystem::copy_options::overwrite_existing);
            ModeRun perKind = Compare(AllRows(host));
            EXPECT_EQ(perKind.result.outcome, SearchOutcome::Finished);
            files += perKind.files.size();
            ++searched;
        }
    }
    EXPECT_GE(searched, 20);
    EXPECT_GE(files, 40u);
}

// A source of many windows, more than the workers reading ahead have slots, with every
// media fixture laid twice (some across window edges) and bad sectors in a few windows, one
// inside a laid file and one across an edge: the one read, read ahead or not, gives the
// per-kind files, the same unreadable ranges, and the same files marked as holding them.
TEST_F(OneReadTest, ALongSourceWithBadSectorsGivesThePerKindFiles) {
    LoadShipped();
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures / "media")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".sh" && extension != ".tar") names.push_back(entry.path());
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 15u);
    Bytes bytes(60 * 65535, 0x11);
    std::size_t at = 1000;
    std::size_t laid = 0;
    std::size_t insideBitmap = 0;
    for (int round = 0; round < 2; ++round) {
        for (const std::filesystem::path& name : names) {
            const Bytes file = ReadBytes(name);
            if (at + file.size() > bytes.size()) break;
            std::copy(file.begin(), file.end(), bytes.begin() + static_cast<long>(at));
            if (name.extension() == ".bmp" && insideBitmap == 0)
                insideBitmap = at + file.size() / 2;
            ++laid;
            // Every third file runs across the next window edge, every fifth starts on one.
            at += file.size() + 3000;
            if (laid % 3 == 0) at = (at / 65535 + 1) * 65535 - 2000;
            if (laid % 5 == 0) at = (at / 65535 + 1) * 65535;
        }
    }
    ASSERT_GT(insideBitmap, 0u);
    WriteBytes(source, bytes);
    struct Faults {
        explicit Faults(std::vector<ByteRange> ranges) {
            SetReadFaultsForTesting(std::move(ranges));
        }
        ~Faults() { SetReadFaultsForTesting({}); }
    } faults({{insideBitmap, 700}, {12 * 65535 - 300, 900}, {40 * 65535 + 7, 100}});
    ModeRun perKind = Compare(AllRows(host));
    EXPECT_EQ(perKind.result.outcome, SearchOutcome::Finished);
    // All but the two Smacker fixtures (a header alone, no file) and what a bad sector hides.
    EXPECT_GE(perKind.files.size(), laid - 4);
    EXPECT_EQ(perKind.result.readErrors.size(), 3u);
    EXPECT_TRUE(std::any_of(perKind.hits.begin(), perKind.hits.end(),
                            [](const ToldHit& hit) { return hit.holdsUnreadBytes; }));
}

// The cases shared with the other implementations, when they are beside the project; read
// in place, never copied in.
TEST_F(OneReadTest, TheConformanceCasesGiveThePerKindFiles) {
    const std::filesystem::path cases = kFixtures / ".." / ".." / ".." / "shared" / "conformance";
    if (!std::filesystem::is_directory(cases)) GTEST_SKIP() << "no conformance cases at " << cases;
    int searched = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cases)) {
        const std::filesystem::path at = entry.path();
        if (!std::filesystem::exists(at / "expected.txt")) continue;
        SCOPED_TRACE(at.string());
        std::ifstream catalogue(at / "catalogue.ini", std::ios::binary);
        std::stringstream text;
        text << catalogue.rdbuf();
        LoadCatalogue(text.str());
        std::ifstream kindsFile(at / "kinds.txt");
        std::string kinds;
        std::getline(kindsFile, kinds);
        while (!kinds.empty() && (kinds.back() == '\r' || kinds.back() == ' ')) kinds.pop_back();
        std::vector<int> rows;
        for (std::size_t i = 0; i < host.rows.size(); ++i) {
            const ListedRow& row = host.rows[i];
            bool chosen = kinds == "all" || (kinds == "graphics" && row.type == "Graphics") ||
                          (kinds == "audio" && row.type == "Audio") ||
                          (kinds == "video" && row.type == "Video");
            std::stringstream list(kinds);
            for (std::string kind; std::getline(list, kind, ',');) {
                chosen = chosen || strcasecmp(kind.c_str(), row.extension.c_str()) == 0;
            }
            if (chosen) rows.push_back(static_cast<int>(i));
        }
        std::map<std::string, Bytes> pre;
        if (std::filesystem::is_directory(at / "pre")) pre = FilesIn(at / "pre");
        std::filesystem::copy_file(at / "source.bin", source,
                                   std::filesystem::copy_options::overwrite_existing);
        Compare(rows, false, pre);
        ++searched;
    }
    EXPECT_GE(searched, 6);
}

// Kinds for the mixes: two rows of one extension, an invalid row, the walking size rules,
// structure walkers (one skipping the hits inside its own files), and two kinds that hit at
// the same positions.
const std::string kMixCatalogue =
    Section("BMP", "Graphics", "42 4D", "2") +            // 0
    Section("WAV", "Audio", "52 49 46 46", "4") +         // 1
    Section("bmp", "Graphics", "42 4D 36", "2") +         // 2: bmp again
    "[ANY]\ntype=Other\n\n" +                             // 3: ten wildcards
    Section("OGG", "Audio", "4F 67 67 53 00 02", "--") +  // 4: walks pages
    Section("PCX", "Graphics", "0A 05 01", "--") +        // 5: walks lines
    Section("PNG", "Graphics", "89 50 4E 47", "--") +     // 6
    "structure=png\ninnerhits=skip\n\n" +                 //
    Section("RIF", "Other", "52 49", "4") +               // 7: hits where WAV does
    Section("JPG", "Graphics", "FF D8 FF", "--") +        // 8: searches the window
    Section("GIF", "Graphics", "47 49 46 38", "--") +     // 9
    "structure=gif\n\n" +                                 //
    Section("bMp", "Graphics", "42 -- 36", "2") +         // 10: bmp a third time
    Section("WVE", "Audio", "-- -- 46 46", "4");          // 11: after leading wildcards

struct Mix {
    const char* name;
    std::vector<int> rows;
    // Each file at its offset, in a source of the given length.
    std::vector<std::pair<std::size_t, Bytes>> pieces;
    std::size_t length;
    std::map<std::string, Bytes> pre;
    bool dryRun = false;
};

// A bitmap-like hit: 42 4D and its size field. A third byte other than 00 (36 for the
// rows 42 4D 36) is the size's low byte, so the size is moved to fit it.
Bytes BmpHit(std::uint32_t size, std::uint8_t third) {
    if (third != 0) size = (size & ~0xFFu) | third;
    Bytes hit = Concat({{0x42, 0x4D}, LittleEndian32(size)});
    hit.resize(size, 0x5A);
    return hit;
}

Bytes Riff(std::uint32_t size) {
    Bytes hit = Concat({{0x52, 0x49, 0x46, 0x46}, LittleEndian32(size - 8)});
    hit.resize(size, 0x33);
    return hit;
}

std::vector<Mix> Mixes() {
    const Bytes ogg = Media("tone.ogg");
    const Bytes pcx = Media("picture.pcx");
    const Bytes png = Media("palette.png");
    const Bytes gif = Media("picture.gif");
    const Bytes jpg = Media("baseline.jpg");
    Bytes pngInPng = png;
    pngInPng.insert(pngInPng.begin() + 60, png.begin(), png.end());
    std::vector<Mix> mixes;
    mixes.push_back({"two rows of one extension, and a third",
                     {0, 1, 2, 10},
                     {{100, BmpHit(300, 0x36)},
                      {1000, BmpHit(200, 0x00)},
                      {5000, Riff(4000)},
                      {70000, BmpHit(70000, 0x36)},
                      {150000, BmpHit(100, 0x36)}},
                     200000,
                     {{"File0002.bmp", {1, 2, 3}}, {"File0004.bmp", {4}}}});
    mixes.push_back({"an invalid row in the middle",
                     {0, 1, 3, 4},
                     {{100, BmpHit(300, 0)}, {5000, Riff(4000)}, {9000, ogg}},
                     80000,
                     {}});
    mixes.push_back({"walking kinds beside fixed-field kinds",
                     {0, 4, 5, 6, 8, 9, 1},
                     {{10, pcx},
                      {20000, ogg},
                      {40000, pngInPng},
                      {65500, BmpHit(3000, 0)},
                      {70000, gif},
                      {90000, jpg},
                      {131000, ogg},
                      {200000, pcx},
                      {210000, Riff(500)}},
                     260000,
                     {}});
    mixes.push_back({"hits at the window edges for several kinds at once",
                     {0, 1, 4, 7, 2, 11},
                     {{65525, Riff(60)},
                      {65533, BmpHit(40, 0x36)},
                      {131060, Riff(2000)},
                      {131068, BmpHit(20, 0)},
                      {196600, ogg},
                      {196605 + 65530 - 6, Riff(100)}},
                     330000,
                     {}});
    Mix dry = mixes[2];
    dry.name = "a dry run of the walking kinds";
    dry.dryRun = true;
    mixes.push_back(dry);
    return mixes;
}

TEST_F(OneReadTest, TheAwkwardMixesGiveThePerKindFiles) {
    LoadCatalogue(kMixCatalogue);
    for (const Mix& mix : Mixes()) {
        SCOPED_TRACE(mix.name);
        Bytes bytes(mix.length, 0x11);
        for (const auto& [offset, piece] : mix.pieces) {
            ASSERT_LE(offset + piece.size(), bytes.size());
            std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<long>(offset));
        }
        WriteBytes(source, bytes);
        ModeRun perKind = Compare(mix.rows, mix.dryRun, mix.pre);
        EXPECT_GE(perKind.hits.size(), 2u);
    }
}

// A kind whose signature is all over a window: more hits than the threads reading ahead
// list, so the scan finds that window's hits itself.
TEST_F(OneReadTest, AWindowCrowdedWithHitsGivesThePerKindHits) {
    LoadCatalogue(kMixCatalogue + Section("CRD", "Other", "C7 D8", "2"));
    Bytes bytes = Lay(3 * 65535 + 500, {{100, BmpHit(300, 0)}, {140000, Riff(90)}});
    for (std::size_t at = 65535 + 8; at + 8 <= 2 * 65535; at += 8)
        bytes[at] = 0xC7, bytes[at + 1] = 0xD8;
    WriteBytes(source, bytes);
    const std::vector<int> rows = {0, 1, static_cast<int>(host.rows.size()) - 1};
    ModeRun perKind = Compare(rows, true);
    EXPECT_GT(perKind.hits.size(), 8000u);
}

TEST_F(OneReadTest, AnInvalidRowEndsTheSearchAfterTheRowsBeforeItInOneRead) {
    LoadCatalogue(kMixCatalogue);
    WriteBytes(source, Lay(80000, {{100, BmpHit(300, 0)}, {5000, Riff(4000)}, {70000, Riff(90)}}));
    ModeRun run = RunInMode(host, source, destination, {0, 1, 3, 4}, {});
    EXPECT_EQ(run.result.outcome, SearchOutcome::Failed);
    EXPECT_EQ(run.messages, std::vector<std::string>{kInvalidFormatDefinition});
    EXPECT_EQ(run.files.size(), 3u);
    // One read for both kinds before the invalid row, named for the number of kinds.
    EXPECT_EQ(host.statuses.back(), "Searching 2 kinds of files...");
    EXPECT_EQ(host.progress.size(), 2u);
}

TEST_F(OneReadTest, RowsSharingAnExtensionAreReadOnceAndNamedAfterTheRead) {
    LoadCatalogue(kMixCatalogue);
    WriteBytes(source, Lay(1000, {{100, BmpHit(30, 0x36)}, {500, Riff(40)}}));
    host.statuses.clear();
    const ReadCount before = ReadsSoFar();
    ModeRun run = RunInMode(host, source, destination, {0, 1, 2, 10}, {});
    // One read of the source, and a read of each hit's 4-byte size field.
    EXPECT_EQ(ReadsSoFar().calls - before.calls, 1u + 4u);
    EXPECT_EQ(ReadsSoFar().bytes - before.bytes, 1000u + 4u * 4u);
    EXPECT_EQ(host.statuses, std::vector<std::string>{"Searching 4 kinds of files..."});
    // Each bmp row took the same hit, each after the files of the rows before it.
    EXPECT_EQ(run.files.size(), 4u);
    EXPECT_EQ(run.files.count("File0003.bmp"), 1u);
}

// Ctrl-C during a one read: the window being searched is finished for every kind, each
// later hit in it cut after its first block; no later window is read.
TEST_F(OneReadTest, AStopEndsTheOneReadAfterTheCurrentWindow) {
    LoadCatalogue(kMixCatalogue);
    WriteBytes(source, Lay(300000, {{100, BmpHit(200000, 0)},
                                    {1000, Riff(100000)},
                                    {2000, BmpHit(50, 0)},
                                    {70000, Riff(50)},
                                    {140000, BmpHit(60, 0)}}));
    for (bool fallback : {false, true}) {
        SCOPED_TRACE(fallback ? "each kind's own search" : "one sweep");
        // The first pump is the first window's; the next is the first hit's first block.
        host.onPump = [](int pump) {
            if (pump == 2) g_stopRequested = 1;
        };
        host.pumps = 0;
        ModeRun run = RunInMode(host, source, destination, {0, 1}, {SearchMode::OneRead, fallback});
        host.onPump = nullptr;
        EXPECT_EQ(run.result.outcome, SearchOutcome::Stopped);
        ASSERT_EQ(run.hits.size(), 3u);
        EXPECT_EQ(run.hits[0].offset, 100u);
        EXPECT_EQ(run.hits[1].offset, 2000u);
        EXPECT_EQ(run.hits[2].offset, 1000u);
        EXPECT_EQ(run.files.at("File0001.bmp").size(), 65535u);
        EXPECT_EQ(run.files.at("File0002.bmp").size(), 50u);
        EXPECT_EQ(run.files.at("File0001.wav").size(), 65535u);
        EXPECT_TRUE(run.hits[0].cutByStop && run.hits[2].cutByStop);
        EXPECT_EQ(run.result.filesWritten, 3);
        EXPECT_EQ(run.files.size(), 3u);
    }
}

// A host may carry a stop flag of its own; the program's flag then stays as it was.
class OwnFlagHost : public RecordingHost {
  public:
    StopFlag& StopRequested() override { return flag; }
    StopFlag flag{0};
};

TEST_F(OneReadTest, ASearchTestsTheStopFlagOfItsHost) {
    LoadCatalogue(kMixCatalogue);
    WriteBytes(source, Lay(200000, {{100, BmpHit(100, 0)}, {140000, BmpHit(60, 0)}}));
    OwnFlagHost own;
    own.rows = host.rows;
    own.onPump = [&own](int) { own.flag = 1; };
    for (SearchMode mode : {SearchMode::OneRead, SearchMode::PerKind}) {
        own.flag = 0;
        ModeRun run = RunInMode(own, source, destination, {0, 1}, {mode});
        EXPECT_EQ(run.result.outcome, SearchOutcome::Stopped);
        EXPECT_EQ(run.files.size(), 1u);
    }
    EXPECT_EQ(g_stopRequested, 0);
}

}  // namespace
}  // namespace vantrelo::testing
