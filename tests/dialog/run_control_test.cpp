// Start, Cancel and the closing report through a face that draws nothing: the checks before
// a search, the locking of the window and where the focus goes meanwhile, the status texts
// with the files found and the time left, the report after a whole search and after Cancel
// and its offer to open the destination, failing searches said with what failed, the link
// label, and the Close rule.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "dialog/dialog_commands.h"
#include "dialog/dialog_texts.h"
#include "dialog/documentation.h"
#include "dialog/path_rules.h"
#include "dialog/free_space.h"
#include "dialog/run_control.h"
#include "tests/dialog/dialog_fixture.h"
#ifndef _WIN32
#include "tests/faults/mounts.h"
#endif

namespace vantrelo::testing {
namespace {

std::string Report(int count) {
    return "Operation finished.\nFound: " + std::to_string(count) + " file(s).";
}

std::string Stopped(int count) {
    return "Stopped.\nFound: " + std::to_string(count) + " file(s).";
}

// The ten controls a search disables, named here so that one dropped from the product's
// list fails the test.
const int kSearchLocks[] = {
    IDC_BROWSE_SOURCE, IDC_BROWSE_DESTINATION, IDC_SELECT_ALL,  IDC_SELECT_NONE, IDC_GRAPHICS_ONLY,
    IDC_AUDIO_ONLY,    IDC_VIDEO_ONLY,         IDC_FORMAT_LIST, IDC_START,       IDC_BY_KIND};

// What holds while a search and its report last (locked) or once the window is idle.
void ExpectLocked(const FakeFace& face, bool locked) {
    for (int id : kSearchLocks) EXPECT_EQ(face.Enabled(id), !locked) << id;
    for (int id : {IDC_SOURCE_PATH, IDC_DESTINATION_PATH, IDC_WEB_LINK, IDC_STATUS, IDC_PROGRESS,
                   IDC_CANCEL_SEARCH}) {
        EXPECT_TRUE(face.Enabled(id)) << id;
    }
    // Free space only is chosen before a search, where the build reads file systems.
    EXPECT_EQ(face.Enabled(IDC_FREE_SPACE_ONLY), !locked && FreeSpaceOffered());
    EXPECT_EQ(face.Shown(IDC_CANCEL_SEARCH), locked);
    // Cancel stands where the box for the search inside compressed data stands.
    EXPECT_EQ(face.Shown(IDC_DECOMPRESS), !locked);
    EXPECT_EQ(face.pathsEditable, !locked);
    EXPECT_EQ(face.closeEnabled, !locked);
    EXPECT_EQ(CloseCommandAllowed(), !locked);
    EXPECT_EQ(g_scanRunning, locked ? 1 : 0);
}

void ExpectIdleAfterSearch(const FakeFace& face) {
    ExpectLocked(face, false);
    EXPECT_EQ(face.status, "Ready...");
    EXPECT_EQ(face.progress, 0);
    EXPECT_EQ(g_stopRequested, 0);
}

// 8 MiB of zeros with a small bitmap at the start of each of its first `bitmaps` MiB.
void WriteLongSource(const std::filesystem::path& path, std::size_t mebibytes,
                     std::size_t bitmaps) {
    const Bytes bitmap = ReadBytes(kEngineFixtures / "tiny.bmp");
    Bytes source(mebibytes << 20, 0);
    for (std::size_t mib = 0; mib < bitmaps; ++mib) {
        std::copy(bitmap.begin(), bitmap.end(), source.begin() + static_cast<long>(mib << 20));
    }
    WriteBytes(path, source);
}

class RunControlTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        OpenWith(VANTRELO_SHIPPED_CATALOGUE);
    }
};

TEST_F(RunControlTest, StartSaysWhatIsMissingFirstAndChangesNothing) {
    struct Case {
        bool source, destination, rows;
        const char* message;
    };
    const Case cases[] = {
        {false, false, false, "Browse source file and destination directory first."},
        {false, false, true, "Browse source file and destination directory first."},
        {true, false, true, "Browse source file and destination directory first."},
        {false, true, true, "Browse source file and destination directory first."},
        {true, true, false, "Select minimum one file format in the list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::memset(g_sourcePath, 0, sizeof g_sourcePath);
        std::memset(g_destinationPath, 0, sizeof g_destinationPath);
        if (c.source) ASSERT_TRUE(StorePathUnits(kEngineFixtures / "sample.tar", g_sourcePath));
        if (c.destination) ASSERT_TRUE(StorePathUnits(destination, g_destinationPath));
        face.SelectOnly({});
        if (c.rows) face.SelectOnly({0});
        face.messages.clear();
        face.focus = IDC_START;
        StartSearching(face);
        ASSERT_EQ(face.messages.size(), 1u);
        EXPECT_EQ(face.messages[0].text, c.message);
        EXPECT_EQ(face.messages[0].title, "Error");
        EXPECT_EQ(face.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(face.messages[0].owner, MessageOwner::Dialog);
        EXPECT_TRUE(face.reports.empty());
        EXPECT_EQ(face.focus, IDC_START);
        ExpectLocked(face, false);
    }
    EXPECT_TRUE(std::filesystem::is_empty(destination));
}

// Every kind of the shipped catalogue over a tar of two bitmaps and a sound, in one read:
// the focus on Cancel and everything locked while it runs, the bar full and the report
// before the window is unlocked, then the focus back on Start.
TEST_F(RunControlTest, ASearchLocksTheWindowHandsTheFocusToCancelAndBack) {
    UsePaths(kEngineFixtures / "sample.tar");
    for (ListedRow& row : face.rows) row.selected = true;
    face.focus = IDC_START;
    int lockedPumps = 0;
    face.onPump = [&](int) {
        ExpectLocked(face, true);
        EXPECT_EQ(face.focus, IDC_CANCEL_SEARCH);
        ++lockedPumps;
    };
    std::string statusAtReport;
    int progressAtReport = -1;
    face.onReport = [&] {
        ExpectLocked(face, true);
        statusAtReport = face.status;
        progressAtReport = face.progress;
    };
    RunDialogCommand(face, IDC_START);
    EXPECT_GT(lockedPumps, 0);
    EXPECT_TRUE(face.messages.empty());
    ASSERT_EQ(face.reports, std::vector<std::string>{Report(3)});
    EXPECT_EQ(progressAtReport, 100);
    EXPECT_EQ(statusAtReport,
              "Searching " + std::to_string(face.rows.size()) + " kinds of files... 3 found");
    EXPECT_EQ(face.focus, IDC_START);
    EXPECT_TRUE(face.openedPaths.empty());
    ExpectIdleAfterSearch(face);
    EXPECT_EQ(ListNames(destination),
              (std::vector<std::string>{"File0001.bmp", "File0001.wav", "File0002.bmp"}));
    EXPECT_EQ(ReadBytes(destination / "File0001.wav"), ReadBytes(kEngineFixtures / "tone.wav"));
}

// The box for the search inside compressed data: off at first; ticked, Start also searches
// what a gzip file decodes to.
TEST_F(RunControlTest, TheBoxSearchesInsideCompressedFiles) {
    UsePaths(std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "compressed" /
             "pictures.tar.gz");
    for (ListedRow& row : face.rows) {
        row.selected = row.extension == "GZ" || row.extension == "PNG" || row.extension == "JPG";
    }
    EXPECT_FALSE(face.IsChecked(IDC_DECOMPRESS));
    StartSearching(face);
    EXPECT_EQ(ListNames(destination), std::vector<std::string>{"File0001.gz"});
    std::filesystem::remove(destination / "File0001.gz");
    face.SetChecked(IDC_DECOMPRESS, true);
    StartSearching(face);
    EXPECT_EQ(ListNames(destination),
              (std::vector<std::string>{"File0001.gz", "File0001.jpg", "File0001.png"}));
    EXPECT_EQ(face.reports, (std::vector<std::string>{Report(1), Report(3)}));
    ExpectIdleAfterSearch(face);
}

// One kind is named by the extension its files get.
TEST_F(RunControlTest, OneKindIsNamedInTheStatusLine) {
    UsePaths(kEngineFixtures / "sample.tar");
    const std::pair<const char*, const char*> kinds[] = {
        {"BMP", "Searching *.BMP files... 2 found"}, {"TGAR", "Searching *.tga files... 0 found"}};
    for (const auto& [extension, status] : kinds) {
        for (ListedRow& row : face.rows) row.selected = row.extension == extension;
        ASSERT_EQ(face.SelectedRowCount(), 1) << extension;
        std::string statusAtReport;
        face.onReport = [&] { statusAtReport = face.status; };
        StartSearching(face);
        EXPECT_EQ(statusAtReport, status);
        ExpectIdleAfterSearch(face);
    }
    EXPECT_EQ(face.reports, (std::vector<std::string>{Report(2), Report(0)}));
}

// The report can open the destination in the desktop's file manager.
TEST_F(RunControlTest, TheReportOpensTheDestinationWhenAskedTo) {
    UsePaths(kEngineFixtures / "sample.tar");
    face.SelectOnly({0});
    face.openDestinationAtReport = true;
    StartSearching(face);
    EXPECT_EQ(face.reports.size(), 1u);
    EXPECT_EQ(face.openedPaths, std::vector<PathUnits>{Units(destination)});
    ExpectIdleAfterSearch(face);
}

// Cancel at the first pump stops the search; the report says so and counts what was
// written, the bar stays where the search stopped, and the next search starts afresh.
TEST_F(RunControlTest, CancelStopsTheSearchAndTheNextOneStartsAfresh) {
    WriteLongSource(dir / "long.img", 8, 8);
    UsePaths(dir / "long.img");
    face.SelectOnly({0});
    face.onPump = [&](int pump) {
        if (pump == 1) RunDialogCommand(face, IDC_CANCEL_SEARCH);
    };
    int progressAtReport = -1;
    face.onReport = [&] { progressAtReport = face.progress; };
    StartSearching(face);
    ASSERT_EQ(face.reports.size(), 1u);
    const int written = static_cast<int>(ListNames(destination).size());
    EXPECT_EQ(face.reports[0], Stopped(written));
    EXPECT_LT(written, 8);
    EXPECT_LT(progressAtReport, 100);
    ExpectIdleAfterSearch(face);

    for (const std::string& name : ListNames(destination)) {
        std::filesystem::remove(destination / name);
    }
    face.onPump = {};
    StartSearching(face);
    EXPECT_EQ(face.reports.back(), Report(8));
    EXPECT_EQ(progressAtReport, 100);
    ExpectIdleAfterSearch(face);
}

// While the search reads, the status line tells the files written so far and, once the
// read has a rate, the time it has left; it is told a few times a second, not per window.
TEST_F(RunControlTest, TheStatusLineTellsTheFilesFoundAndTheTimeLeft) {
    WriteLongSource(dir / "long.img", 4, 1);
    UsePaths(dir / "long.img");
    face.SelectOnly({0});
    // Each window takes 100 ms of the face's clock: 65 windows, 6.5 s in all.
    face.windowTime = std::chrono::milliseconds(100);
    std::vector<std::string> told;
    face.onPump = [&](int) {
        if (told.empty() || told.back() != face.status) told.push_back(face.status);
    };
    StartSearching(face);
    ASSERT_GE(told.size(), 4u);
    EXPECT_EQ(told[0], "Searching *.BMP files... 0 found");
    // At 300 ms, the bitmap of the first window written.
    EXPECT_EQ(told[1], "Searching *.BMP files... 1 found");
    // At 1.2 s, 12 windows read: 53 more take 5.2 s.
    EXPECT_EQ(told[2], "Searching *.BMP files... 1 found, 0:05 left");
    // Told every 250 ms, not at each window.
    EXPECT_LE(told.size(), 65u / 2);
    EXPECT_EQ(face.reports, std::vector<std::string>{Report(1)});
}

TEST_F(RunControlTest, AFailingSearchSaysWhatFailed) {
    WriteBytes(dir / "gone.img", {0x42, 0x4D});
    UsePaths(dir / "gone.img");
    std::filesystem::remove(dir / "gone.img");
    face.SelectOnly({0});
    StartSearching(face);
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].text, "Couldn't read file to scan.\n\nCannot read '" +
                                         PathText(dir / "gone.img") +
                                         "': No such file or directory.");
    EXPECT_EQ(face.messages[0].title, "Vantrelo");
    EXPECT_EQ(face.messages[0].owner, MessageOwner::Dialog);
    EXPECT_TRUE(face.reports.empty());
    EXPECT_EQ(face.focus, IDC_START);
    ExpectIdleAfterSearch(face);
}

// The check box puts each kind's files into a folder of its own; a file standing at a
// folder's name refuses the search with the reason, and nothing is written.
TEST_F(RunControlTest, TheByKindBoxSortsTheFilesIntoFoldersOrSaysWhyNot) {
    UsePaths(kEngineFixtures / "sample.tar");
    for (ListedRow& row : face.rows) row.selected = true;
    face.SetChecked(IDC_BY_KIND, true);
    StartSearching(face);
    ASSERT_EQ(face.reports.size(), 1u);
    EXPECT_EQ(ListNames(destination), (std::vector<std::string>{"bmp", "wav"}));
    EXPECT_EQ(ListNames(destination / "bmp"),
              (std::vector<std::string>{"File0001.bmp", "File0002.bmp"}));
    EXPECT_EQ(ListNames(destination / "wav"), std::vector<std::string>{"File0001.wav"});
    ExpectIdleAfterSearch(face);

    std::filesystem::remove_all(destination);
    std::filesystem::create_directory(destination);
    WriteText(destination / "wav", "a file");
    face.messages.clear();
    StartSearching(face);
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].text,
              "Couldn't make the folder for the wav files.\n\nThe folder '" +
                  PathText(destination / "wav") +
                  "' can't be used: something that is no folder stands at its name; move it "
                  "away or choose another destination.");
    EXPECT_EQ(ListNames(destination), std::vector<std::string>{"wav"});
    ExpectIdleAfterSearch(face);
}

#ifndef _WIN32
// A destination that fills up: the message names the destination and the partial file
// left there, with the bytes it holds, as the command line does.
TEST_F(RunControlTest, AFullDestinationNamesThePartialFileLeft) {
    Mount small = Mount::Tmpfs(destination, "size=256k");
    if (!small.SkipReason().empty()) GTEST_SKIP() << small.SkipReason();
    Bytes source(500000, 0);
    const Bytes header = {0x42, 0x4D, 0x80, 0x1A, 0x06, 0x00};  // "BM", 400,000 bytes
    std::copy(header.begin(), header.end(), source.begin() + 100);
    WriteBytes(dir / "big.img", source);
    face.rows.clear();
    Open(kMixedCatalogue);
    UsePaths(dir / "big.img");
    face.SelectOnly({0});
    StartSearching(face);
    const std::filesystem::path partial = destination / "File0001.bmp";
    const auto kept = std::filesystem::file_size(partial);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 400000u);
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].text,
              "Not enough disk free space.\n\nThe destination '" + PathText(destination) +
                  "' is full (No space left on device): '" + PathText(partial) +
                  "' was left partial, " + std::to_string(kept) + " bytes.");
    EXPECT_EQ(face.messages[0].title, "Error");
    EXPECT_EQ(face.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(face.reports.empty());
    ExpectIdleAfterSearch(face);
}
#endif

// A user who moved the focus into a path edit during the search finds it there afterwards.
TEST_F(RunControlTest, TheFocusStaysInAPathEditTheUserMovedItTo) {
    UsePaths(kEngineFixtures / "sample.tar");
    face.SelectOnly({0});
    face.onPump = [&](int) { face.focus = IDC_DESTINATION_PATH; };
    StartSearching(face);
    EXPECT_EQ(face.focus, IDC_DESTINATION_PATH);
    ExpectIdleAfterSearch(face);
}

// The link label opens the README installed beside the program, else the next place it may
// lie (the source's, for a program in its build tree); where there is none, it says where
// the README belongs.
TEST_F(RunControlTest, TheLinkLabelOpensTheProgramsOwnReadme) {
    const std::filesystem::path program = dir / "prefix" / "bin";
    std::filesystem::create_directories(program);
    face.programDirectory = Units(program);
    const std::vector<std::filesystem::path> places = DocumentationPlaces(program);
    ASSERT_FALSE(places.empty());
    std::filesystem::create_directories(places[0].parent_path());
    WriteText(places[0], "# Vantrelo\n");
    RunDialogCommand(face, IDC_WEB_LINK);
    ASSERT_EQ(face.openedPaths.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(NativePath(face.openedPaths[0]), places[0]));

    std::filesystem::remove(places[0]);
    face.openedPaths.clear();
    RunDialogCommand(face, IDC_WEB_LINK);
    if (places.size() > 1 && std::filesystem::exists(places[1])) {
        EXPECT_EQ(face.openedPaths, std::vector<PathUnits>{Units(places[1])});
        EXPECT_TRUE(face.messages.empty());
    } else {
        EXPECT_TRUE(face.openedPaths.empty());
        ASSERT_EQ(face.messages.size(), 1u);
        EXPECT_EQ(face.messages[0].text,
                  "The README that comes with the program is not there: it belongs at " +
                      PathText(places[0]) + ".");
    }
}

}  // namespace
}  // namespace vantrelo::testing
