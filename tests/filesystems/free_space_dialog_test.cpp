// "Free space only" in the window: Start reads the source's file systems first, with the
// window locked and Cancel at hand, then searches their free blocks alone; a source without
// a file system known here is refused with the reason, and nothing is written.
#include <gtest/gtest.h>

#include <cstring>

#include "core/globals.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_initialisation.h"
#include "dialog/run_control.h"
#include "tests/dialog/fake_face.h"
#include "tests/filesystems/disk_images.h"

namespace vantrelo::testing {
namespace {

// Runs StartSearching and CancelSearching against a FakeFace, which supplies the checkbox state
// and records messages, reports and control states. Paths and run flags pass through globals:
// SetUp resets the flags and stores the destination, each test stores its own source before
// starting, and TearDown wipes both paths. Results are judged from the face, the globals and the
// files left in the destination.
class FreeSpaceDialogTest : public DiskImagesTest {
  protected:
    void SetUp() override {
        DiskImagesTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to leave by
        // itself.
        if (IsSkipped()) return;
        g_stopRequested = 0;
        g_filesFound = 0;
        g_scanRunning = 0;
        InitialiseMainDialog(face, VANTRELO_SHIPPED_CATALOGUE);
        ASSERT_TRUE(face.endedWith.empty());
        // With every row selected, no deleted file can be missed merely because its format was
        // left out.
        for (ListedRow& row : face.rows) row.selected = true;
        destination = dir / "out";
        std::filesystem::create_directory(destination);
        ASSERT_TRUE(StorePathUnits(destination, g_destinationPath));
    }
    void TearDown() override {
        // The globals outlive the fixture, so a path left here would still be set when the next
        // test starts.
        std::memset(g_sourcePath, 0, sizeof g_sourcePath);
        std::memset(g_destinationPath, 0, sizeof g_destinationPath);
    }
    // Directory order is unspecified, so callers compare by count and membership, not by position.
    std::vector<Bytes> Written() const {
        std::vector<Bytes> files;
        for (const auto& entry : std::filesystem::directory_iterator(destination)) {
            files.push_back(ReadBytes(entry.path()));
        }
        return files;
    }

    FakeFace face;
    std::filesystem::path destination;
};

TEST_F(FreeSpaceDialogTest, StartWithFreeSpaceOnlySearchesTheFreeBlocksAlone) {
    ASSERT_TRUE(StorePathUnits(Image("mbr.img"), g_sourcePath));
    EXPECT_TRUE(face.Enabled(IDC_FREE_SPACE_ONLY));
    face.checked[IDC_FREE_SPACE_ONLY] = true;
    bool lockedMeanwhile = true;
    face.onPump = [&](int) {
        // A single pump that finds the wrong state turns the flag false for good; later pumps
        // cannot restore it.
        lockedMeanwhile =
            lockedMeanwhile && !face.Enabled(IDC_FREE_SPACE_ONLY) && face.Shown(IDC_CANCEL_SEARCH);
    };
    StartSearching(face);
    EXPECT_TRUE(lockedMeanwhile);
    EXPECT_TRUE(face.messages.empty());
    const std::vector<Bytes> files = Written();
    const std::vector<DiskFile> deleted = FilesOf("mbr.img", false);
    // The equal count rules out extra files, which the lookup of each deleted file below would not
    // notice.
    EXPECT_EQ(files.size(), deleted.size());
    for (const DiskFile& file : deleted) {
        EXPECT_NE(std::find(files.begin(), files.end(), file.bytes), files.end()) << file.path;
    }
    ASSERT_EQ(face.reports.size(), 1u);
    EXPECT_EQ(face.reports[0],
              "Operation finished.\nFound: " + std::to_string(deleted.size()) + " file(s).");
    EXPECT_TRUE(face.Enabled(IDC_FREE_SPACE_ONLY));
    EXPECT_EQ(face.status, "Ready...");

    // Unchecked, the whole image: the kept files too.
    face.checked[IDC_FREE_SPACE_ONLY] = false;
    // Files left from the first run would already account for deleted.size(), so the second count
    // must start from an empty directory.
    std::filesystem::remove_all(destination);
    std::filesystem::create_directory(destination);
    StartSearching(face);
    EXPECT_GT(Written().size(), deleted.size());
}

TEST_F(FreeSpaceDialogTest, ASourceWithoutAFileSystemIsRefusedWithTheReason) {
    ASSERT_TRUE(StorePathUnits(std::filesystem::path(VANTRELO_FIXTURES) / "engine/sample.tar",
                               g_sourcePath));
    face.checked[IDC_FREE_SPACE_ONLY] = true;
    StartSearching(face);
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].title, "Error");
    EXPECT_EQ(face.messages[0].icon, MessageIcon::Error);
    EXPECT_NE(face.messages[0].text.find("The source's free space cannot be searched: no file "
                                         "system"),
              std::string::npos)
        << face.messages[0].text;
    EXPECT_TRUE(face.reports.empty());
    EXPECT_TRUE(std::filesystem::is_empty(destination));
    // A refusal has to leave the window ready for another start.
    EXPECT_EQ(g_scanRunning, 0);
    EXPECT_TRUE(face.Enabled(IDC_START));
    EXPECT_TRUE(face.Enabled(IDC_FREE_SPACE_ONLY));
}

// Cancel while the file systems are read: no search, the report of a stop with no file.
TEST_F(FreeSpaceDialogTest, CancelWhileTheFileSystemsAreReadEndsBeforeTheSearch) {
    ASSERT_TRUE(StorePathUnits(Image("gpt.img"), g_sourcePath));
    face.checked[IDC_FREE_SPACE_ONLY] = true;
    // The cancel arrives from a pump during StartSearching, and again at any later pump.
    face.onPump = [&](int) { CancelSearching(face); };
    StartSearching(face);
    EXPECT_TRUE(face.messages.empty());
    ASSERT_EQ(face.reports.size(), 1u);
    EXPECT_EQ(face.reports[0], "Stopped.\nFound: 0 file(s).");
    EXPECT_TRUE(std::filesystem::is_empty(destination));
    // The request ends with the run it stopped and is not carried into the next.
    EXPECT_EQ(g_stopRequested, 0);
}

}  // namespace
}  // namespace vantrelo::testing
