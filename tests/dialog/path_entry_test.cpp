// The two paths through a face that draws nothing: a path chosen, typed or dropped passes
// the same checks, a refused one is said why and changes nothing (a typed one stays in its
// edit, selected, and Start checks it again), Cancel changes nothing, and nothing changes
// while a search runs. Also the rules themselves: what the file to scan may be, the mount
// table that tells an optical disc, and its escapes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "core/messages.h"
#include "dialog/dialog_commands.h"
#include "dialog/dialog_texts.h"
#include "dialog/path_entry.h"
#include "dialog/path_rules.h"
#include "engine/output_naming.h"
#include "tests/dialog/dialog_fixture.h"

namespace vantrelo::testing {
namespace {

// A path chosen with Browse or given to the edit: the logic treats both alike.
enum class Way { Chosen, Given };

// Puts one path in by either way. Given calls the Take function directly; Chosen queues the path
// as the fake chooser's next answer, runs the Browse function and reads the outcome back from the
// path buffer.
bool Take(FakeFace& face, int edit, Way way, const PathUnits& path) {
    const bool source = edit == IDC_SOURCE_PATH;
    if (way == Way::Given) {
        return source ? TakeSourcePath(face, path) : TakeDestinationPath(face, path);
    }
    (source ? face.sourceAnswers : face.destinationAnswers).push_back(path);
    const PathUnits before = PathInBuffer(source ? g_sourcePath : g_destinationPath);
    if (source) {
        BrowseSourceFile(face);
    } else {
        BrowseDestinationDirectory(face);
    }
    return PathInBuffer(source ? g_sourcePath : g_destinationPath) == path || path == before;
}

// Each test starts with an open dialog and one file and one directory in dir. disk.img is a good
// source and a wrong destination, folder the reverse, so both edits can be given an existing path
// of the wrong kind.
class PathEntryTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        Open(kMixedCatalogue);
        WriteText(dir / "disk.img", "x");
        std::filesystem::create_directory(dir / "folder");
    }
};

TEST_F(PathEntryTest, ThePromptsStandInTheEmptyEditsAtFirst) {
    EXPECT_EQ(face.paths[IDC_SOURCE_PATH], PathUnits());
    EXPECT_EQ(face.prompts[IDC_SOURCE_PATH], "File to scan:");
    EXPECT_EQ(face.paths[IDC_DESTINATION_PATH], PathUnits());
    EXPECT_EQ(face.prompts[IDC_DESTINATION_PATH], "Destination directory for ripped files:");
}

TEST_F(PathEntryTest, ChosenAndGivenPathsPassTheSameChecks) {
    char tooLongSource[80];
    std::snprintf(tooLongSource, sizeof tooLongSource, kPathTooLong, "source", kPathUnits - 1);
    char tooLongDestination[80];
    std::snprintf(tooLongDestination, sizeof tooLongDestination, kPathTooLong, "destination",
                  kMaxDestinationUnits);
    const PathUnits longName =
        Units(dir.path()) +
        PathUnits(1, static_cast<char16_t>(std::filesystem::path::preferred_separator)) +
        PathUnits(300, u'a');
    struct Case {
        int edit;
        PathUnits path;
        std::string refusal;  // empty: taken
    };
    const Case cases[] = {
        {IDC_SOURCE_PATH, Units(dir / "disk.img"), ""},
        {IDC_SOURCE_PATH, Units(dir / "folder"), kSourceIsDirectory},
        {IDC_SOURCE_PATH, Units(dir / "missing.img"), kSourceMissing},
        {IDC_SOURCE_PATH, Units("disk.img"),
         "The source path must be a full path, not a relative one."},
        {IDC_SOURCE_PATH, longName, tooLongSource},
        {IDC_DESTINATION_PATH, Units(dir / "folder"), ""},
        {IDC_DESTINATION_PATH, Units(dir / "disk.img"), kDestinationNotDirectory},
        {IDC_DESTINATION_PATH, Units(dir / "missing"), kDestinationMissing},
        {IDC_DESTINATION_PATH, Units("folder"),
         "The destination path must be a full path, not a relative one."},
        {IDC_DESTINATION_PATH,
         longName.substr(0, static_cast<std::size_t>(kMaxDestinationUnits) + 1),
         tooLongDestination},
    };
    for (Way way : {Way::Chosen, Way::Given}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way == Way::Chosen ? "chosen: " : "given: ") + c.refusal);
            std::memset(g_sourcePath, 0, sizeof g_sourcePath);
            std::memset(g_destinationPath, 0, sizeof g_destinationPath);
            ShowPathsInUse(face);
            face.messages.clear();
            face.paths.clear();
            face.focus = 0;
            Take(face, c.edit, way, c.path);
            const PathUnits stored =
                PathInBuffer(c.edit == IDC_SOURCE_PATH ? g_sourcePath : g_destinationPath);
            if (c.refusal.empty()) {
                EXPECT_TRUE(face.messages.empty());
                EXPECT_EQ(stored, c.path);
                EXPECT_EQ(face.paths[c.edit], c.path);
            } else {
                ASSERT_EQ(face.messages.size(), 1u);
                EXPECT_EQ(face.messages[0].text, c.refusal);
                EXPECT_EQ(face.messages[0].title, "Error");
                EXPECT_EQ(face.messages[0].icon, MessageIcon::Error);
                EXPECT_EQ(face.messages[0].owner, MessageOwner::Dialog);
                EXPECT_EQ(stored, PathUnits());
                if (way == Way::Given) {
                    // Typed or dropped: it stays, selected, to be mended.
                    EXPECT_EQ(face.paths[c.edit], c.path);
                    EXPECT_TRUE(face.selectedAll[c.edit]);
                    EXPECT_EQ(face.focus, c.edit);
                } else {
                    // Chosen: the edit shows the path in use again, none.
                    EXPECT_EQ(face.paths[c.edit], PathUnits());
                }
            }
        }
    }
}

#ifndef _WIN32
// What the search could not read is refused when it is given, with the reason the search
// would give: a named pipe (which must not hold the window waiting for a writer), a socket,
// a character device, a file that cannot be opened. A block device is taken.
TEST_F(PathEntryTest, OnlyWhatTheSearchCanReadIsTakenAsTheSource) {
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    WriteText(dir / "locked.img", "x");
    std::filesystem::permissions(dir / "locked.img", std::filesystem::perms::none);
    const bool root = geteuid() == 0;  // root reads a file whatever its permissions
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {dir / "pipe", "The file to scan is not a file or a block device: it is a named pipe."},
        {dir / "socket", "The file to scan is not a file or a block device: it is a socket."},
        {"/dev/null",
         "The file to scan is not a file or a block device: it is a character device."},
        {dir / "locked.img", root ? "" : "The file to scan cannot be read: Permission denied."},
    };
    for (const auto& [path, refusal] : cases) {
        SCOPED_TRACE(path.string());
        face.messages.clear();
        EXPECT_EQ(TakeSourcePath(face, Units(path)), refusal.empty());
        if (refusal.empty()) continue;
        ASSERT_EQ(face.messages.size(), 1u);
        EXPECT_EQ(face.messages[0].text, refusal);
        EXPECT_EQ(face.paths[IDC_SOURCE_PATH], Units(path));
        EXPECT_TRUE(face.selectedAll[IDC_SOURCE_PATH]);
    }
    close(server);
    EXPECT_EQ(g_sourcePath[0], root ? Units(dir / "locked.img")[0] : u'\0');
    for (const char* device : {"/dev/loop0", "/dev/sda", "/dev/vda", "/dev/nvme0n1"}) {
        struct stat info {};
        if (stat(device, &info) != 0 || !S_ISBLK(info.st_mode) || access(device, R_OK) != 0) {
            continue;
        }
        face.messages.clear();
        EXPECT_TRUE(TakeSourcePath(face, Units(device))) << device;
        EXPECT_TRUE(face.messages.empty());
        break;
    }
}
#endif

// A typed path that is refused stays in its edit; Start checks it again, so that what the
// user reads there is what the search would use: refused while the file is missing, taken
// (and searched) once it is there. A path typed and not handed over yet is taken before the
// command that uses it.
TEST_F(PathEntryTest, StartChecksARefusedPathTheEditStillShowsAndTakesUnfinishedTyping) {
    const PathUnits image = Units(dir / "disk.img");
    ASSERT_TRUE(TakeSourcePath(face, image));
    ASSERT_TRUE(TakeDestinationPath(face, Units(dir / "folder")));
    face.SelectOnly({0});
    const PathUnits typo = Units(dir / "disk.imgg");
    EXPECT_FALSE(TakeSourcePath(face, typo));
    EXPECT_EQ(PathInBuffer(g_sourcePath), image);
    EXPECT_EQ(face.paths[IDC_SOURCE_PATH], typo);
    face.messages.clear();
    RunDialogCommand(face, IDC_START);
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].text, kSourceMissing);
    EXPECT_TRUE(face.reports.empty());
    EXPECT_EQ(face.paths[IDC_SOURCE_PATH], typo);

    WriteText(dir / "disk.imgg", "BM");
    face.messages.clear();
    RunDialogCommand(face, IDC_START);
    EXPECT_TRUE(face.messages.empty());
    EXPECT_EQ(PathInBuffer(g_sourcePath), typo);
    EXPECT_EQ(face.reports.size(), 1u);

    // Typed, not handed over: Start takes it first, and its refusal stops Start.
    face.typing[IDC_DESTINATION_PATH] = Units(dir / "nowhere");
    face.reports.clear();
    RunDialogCommand(face, IDC_START);
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].text, kDestinationMissing);
    EXPECT_TRUE(face.reports.empty());
    EXPECT_EQ(PathInBuffer(g_destinationPath), Units(dir / "folder"));
    // Browse is not held up by a refusal it did not make: the chooser opens.
    face.messages.clear();
    RunDialogCommand(face, IDC_BROWSE_DESTINATION);
    EXPECT_TRUE(face.messages.empty());
    EXPECT_EQ(face.choosersOpenedAt.back(), Units(dir / "folder"));
    // Typed back as it was, the edit shows the path in use and nothing is refused.
    EXPECT_TRUE(TakeDestinationPath(face, Units(dir / "folder")));
    EXPECT_EQ(face.paths[IDC_DESTINATION_PATH], Units(dir / "folder"));
    EXPECT_FALSE(face.selectedAll[IDC_DESTINATION_PATH]);
    RunDialogCommand(face, IDC_START);
    EXPECT_TRUE(face.messages.empty());
    EXPECT_EQ(face.reports.size(), 1u);
}

// A refused path keeps the previous one; an empty one clears it; the same again is no
// change and asks nothing.
TEST_F(PathEntryTest, ARefusedPathKeepsThePreviousOneAndAnEmptyOneClearsIt) {
    const PathUnits image = Units(dir / "disk.img");
    EXPECT_TRUE(TakeSourcePath(face, image));
    EXPECT_FALSE(TakeSourcePath(face, Units(dir / "missing.img")));
    EXPECT_EQ(PathInBuffer(g_sourcePath), image);
    EXPECT_EQ(face.paths[IDC_SOURCE_PATH], Units(dir / "missing.img"));
    face.messages.clear();
    EXPECT_TRUE(TakeSourcePath(face, image));
    EXPECT_TRUE(face.messages.empty());
    EXPECT_TRUE(TakeSourcePath(face, PathUnits()));
    EXPECT_EQ(g_sourcePath[0], 0);
    EXPECT_EQ(face.paths[IDC_SOURCE_PATH], PathUnits());
    EXPECT_EQ(face.prompts[IDC_SOURCE_PATH], "File to scan:");
    EXPECT_TRUE(face.messages.empty());
}

TEST_F(PathEntryTest, CancelledChoosersChangeNothingAndOpenAtTheLastChoice) {
    // One answer is used up per Browse call, and nullopt is a cancelled chooser. The source is
    // thus cancelled once with no path set and once with a path to lose.
    face.sourceAnswers = {std::nullopt, Units(dir / "disk.img"), std::nullopt};
    BrowseSourceFile(face);
    EXPECT_EQ(g_sourcePath[0], 0);
    BrowseSourceFile(face);
    BrowseSourceFile(face);
    EXPECT_EQ(PathInBuffer(g_sourcePath), Units(dir / "disk.img"));
    face.destinationAnswers = {Units(dir / "folder"), std::nullopt};
    BrowseDestinationDirectory(face);
    BrowseDestinationDirectory(face);
    EXPECT_EQ(PathInBuffer(g_destinationPath), Units(dir / "folder"));
    // Start places of the five choosers in the order they opened. The source starts empty twice,
    // since the first was cancelled, then at disk.img; the destination starts empty although a
    // source is set, then at folder. Neither chooser borrows the other's place.
    EXPECT_EQ(face.choosersOpenedAt,
              (std::vector<PathUnits>{PathUnits(), PathUnits(), Units(dir / "disk.img"),
                                      PathUnits(), Units(dir / "folder")}));
    EXPECT_TRUE(face.messages.empty());
}

// The engine reads the buffers in place while a search runs.
TEST_F(PathEntryTest, NothingIsTakenWhileASearchRuns) {
    // Set by hand, so no search has to run. The flag is global, so it is put back before the test
    // ends and does not stay set for whatever runs next.
    g_scanRunning = 1;
    EXPECT_FALSE(TakeSourcePath(face, Units(dir / "disk.img")));
    EXPECT_FALSE(TakeDestinationPath(face, Units(dir / "folder")));
    g_scanRunning = 0;
    EXPECT_EQ(g_sourcePath[0], 0);
    EXPECT_EQ(g_destinationPath[0], 0);
    EXPECT_EQ(face.paths[IDC_SOURCE_PATH], PathUnits());
    // Unlike a bad path, one refused because of a running search brings no message; the caller
    // learns of it from the false result.
    EXPECT_TRUE(face.messages.empty());
}

TEST(MountTableTest, TheTypeOfTheMountThatHoldsAPath) {
    // Text in the layout of Linux's /proc/self/mountinfo. Optional fields such as shared:1 stand
    // before the lone dash and some rows lack them, so the type has to be found after the dash,
    // not at a fixed position. A space in a mount point is written \040. The last row does not fit
    // the layout and must be passed over.
    const std::string mountInfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 11:0 / /media/cd ro,relatime shared:9 - iso9660 /dev/sr0 ro\n"
        "41 22 11:1 / /media/my\\040disc ro - udf /dev/sr1 ro\n"
        "42 22 0:40 / /mnt/over rw - iso9660 /dev/sr2 ro\n"
        "43 22 0:41 / /mnt/over rw - tmpfs tmpfs rw\n"
        "44 40 8:17 / /media/cd/inner rw - vfat /dev/sdb1 rw\n"
        "garbage line\n";
    // Where several mounts hold a path, the deepest decides: /media/cd/inner/y lies under /,
    // /media/cd and /media/cd/inner, so the answer is vfat.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/user", "ext4"},
        {"/media/cd", "iso9660"},
        {"/media/cd/photos", "iso9660"},
        {"/media/cdrom2", "ext4"},  // the same start, another name
        {"/media/my disc/x", "udf"},
        {"/mnt/over", "tmpfs"},  // a later mount hides the earlier
                                 // one
        {"/media/cd/inner/y", "vfat"},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(FileSystemTypeFromMountInfo(path, mountInfo), type) << path;
    }
    EXPECT_TRUE(IsOpticalFileSystemType("iso9660"));
    EXPECT_TRUE(IsOpticalFileSystemType("udf"));
    EXPECT_FALSE(IsOpticalFileSystemType("ext4"));
}

#ifndef _WIN32
// A directory of a disc, and its root, is refused with the reason; a plain one is taken.
TEST(MountTableTest, ADirectoryOnADiscIsRefusedWithTheReason) {
    TempDir dir;
    // Mount tables list resolved paths, and a temporary directory may be reached through a
    // symbolic link, so the mount point is built from the canonical path. The space in the name
    // brings the escape into play.
    const std::filesystem::path disc = std::filesystem::canonical(dir.path()) / "my disc";
    std::filesystem::create_directories(disc / "photos");
    std::filesystem::create_directory(dir / "plain");
    std::string mountPoint = disc.string();
    // Writes each space as the table would: my disc becomes my\040disc. Searching from the front
    // again still ends, because the replacement contains no space.
    for (std::size_t at = mountPoint.find(' '); at != std::string::npos;
         at = mountPoint.find(' ')) {
        mountPoint.replace(at, 1, "\\040");
    }
    // Only this table calls the directory a disc; it is a plain one on the real system. The test
    // thus needs neither a disc nor the right to mount one.
    WriteText(dir / "mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n50 22 11:0 / " + mountPoint +
                                     " ro - iso9660 /dev/sr0 ro\n");
    const std::string mountInfo = (dir / "mountinfo").string();
    // The result is the refusal text, empty when the directory is taken. plain falls under the
    // root row, ext4.
    EXPECT_EQ(CheckDestinationPath(Units(disc), mountInfo.c_str()), kDestinationOnDisc);
    EXPECT_EQ(CheckDestinationPath(Units(disc / "photos"), mountInfo.c_str()), kDestinationOnDisc);
    EXPECT_EQ(CheckDestinationPath(Units(dir / "plain"), mountInfo.c_str()), "");
}
#endif

}  // namespace
}  // namespace vantrelo::testing
