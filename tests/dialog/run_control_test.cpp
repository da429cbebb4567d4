// Start, Cancel and the closing report through a face that draws nothing: the checks before
// a search, the locking of the window and where the focus goes meanwhile, the status texts,
// the report and its offer to open the destination, a failing search, and the Close rule.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "dialog/dialog_texts.h"
#include "dialog/free_space.h"
#include "dialog/run_control.h"
#include "tests/dialog/dialog_fixture.h"

namespace vantrelo::testing {
namespace {

std::string Report(int count) {
    return "Operation finished.\nFound: " + std::to_string(count) + " file(s).";
}

// What holds while a search and its report last (locked) or once the window is idle.
void ExpectLocked(const FakeFace& face, bool locked) {
    for (int id : kLockedControls) EXPECT_EQ(face.Enabled(id), !locked) << id;
    for (int id : {IDC_SOURCE_PATH, IDC_DESTINATION_PATH, IDC_WEB_LINK, IDC_STATUS, IDC_PROGRESS,
                   IDC_CANCEL_SEARCH}) {
        EXPECT_TRUE(face.Enabled(id)) << id;
    }
    // Free space only is chosen before a search, where the build reads file systems.
    EXPECT_EQ(face.Enabled(IDC_FREE_SPACE_ONLY), !locked && FreeSpaceOffered());
    EXPECT_EQ(face.Shown(IDC_CANCEL_SEARCH), locked);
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
// the focus on Cancel and everything locked while it runs, the report before the window is
// unlocked, then the focus back on Start.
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
    face.onReport = [&] {
        ExpectLocked(face, true);
        statusAtReport = face.status;
    };
    StartSearching(face);
    EXPECT_GT(lockedPumps, 0);
    EXPECT_TRUE(face.messages.empty());
    ASSERT_EQ(face.reports, std::vector<std::string>{Report(3)});
    EXPECT_EQ(statusAtReport,
              "Searching " + std::to_string(face.rows.size()) + " kinds of files...");
    EXPECT_EQ(face.progress, 0);
    EXPECT_EQ(face.focus, IDC_START);
    EXPECT_TRUE(face.openedFolders.empty());
    ExpectIdleAfterSearch(face);
    EXPECT_EQ(ListNames(destination),
              (std::vector<std::string>{"File0001.bmp", "File0001.wav", "File0002.bmp"}));
    EXPECT_EQ(ReadBytes(destination / "File0001.wav"), ReadBytes(kEngineFixtures / "tone.wav"));
}

// One kind is named by the extension its files get.
TEST_F(RunControlTest, OneKindIsNamedInTheStatusLine) {
    UsePaths(kEngineFixtures / "sample.tar");
    const std::pair<const char*, const char*> kinds[] = {{"BMP", "Searching *.BMP files..."},
                                                         {"TGAR", "Searching *.tga files..."}};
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
    EXPECT_EQ(face.openedFolders, std::vector<PathUnits>{Units(destination)});
    ExpectIdleAfterSearch(face);
}

// Cancel at the first pump stops the search; the report counts what was written, and the
// next search starts afresh.
TEST_F(RunControlTest, CancelStopsTheSearchAndTheNextOneStartsAfresh) {
    const Bytes bitmap = ReadBytes(kEngineFixtures / "tiny.bmp");
    Bytes source(8 << 20, 0);
    for (std::size_t mib = 0; mib < 8; ++mib) {
        std::copy(bitmap.begin(), bitmap.end(), source.begin() + static_cast<long>(mib << 20));
    }
    WriteBytes(dir / "long.img", source);
    UsePaths(dir / "long.img");
    face.SelectOnly({0});
    face.onPump = [&](int pump) {
        if (pump == 1) CancelSearching(face);
    };
    StartSearching(face);
    ASSERT_EQ(face.reports.size(), 1u);
    EXPECT_EQ(face.reports[0], Report(static_cast<int>(ListNames(destination).size())));
    EXPECT_LT(ListNames(destination).size(), 8u);
    ExpectIdleAfterSearch(face);

    for (const std::string& name : ListNames(destination)) {
        std::filesystem::remove(destination / name);
    }
    face.onPump = {};
    StartSearching(face);
    EXPECT_EQ(face.reports.back(), Report(8));
    ExpectIdleAfterSearch(face);
}

TEST_F(RunControlTest, AFailingSearchShowsOnlyTheEnginesMessage) {
    WriteBytes(dir / "gone.img", {0x42, 0x4D});
    UsePaths(dir / "gone.img");
    std::filesystem::remove(dir / "gone.img");
    face.SelectOnly({0});
    StartSearching(face);
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].text, "Couldn't read file to scan.");
    EXPECT_EQ(face.messages[0].title, "Vantrelo");
    EXPECT_EQ(face.messages[0].owner, MessageOwner::Dialog);
    EXPECT_TRUE(face.reports.empty());
    EXPECT_EQ(face.focus, IDC_START);
    ExpectIdleAfterSearch(face);
}

// A user who moved the focus into a path edit during the search finds it there afterwards.
TEST_F(RunControlTest, TheFocusStaysInAPathEditTheUserMovedItTo) {
    UsePaths(kEngineFixtures / "sample.tar");
    face.SelectOnly({0});
    face.onPump = [&](int) { face.focus = IDC_DESTINATION_PATH; };
    StartSearching(face);
    EXPECT_EQ(face.focus, IDC_DESTINATION_PATH);
    ExpectIdleAfterSearch(face);
}

TEST_F(RunControlTest, TheLinkLabelOpensTheWebAddress) {
    OpenWebSite(face);
    EXPECT_EQ(face.openedAddresses, std::vector<std::string>{kWebAddress});
}

}  // namespace
}  // namespace vantrelo::testing
