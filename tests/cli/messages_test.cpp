// Each failure the command line reports, with its exit code, reached as root and as an
// unprivileged user (runuser -u nobody): the system's message first, then the path and the
// operating system's reason. Also the outcome lines of a report for stopped and failed
// searches, and read errors: through the test build's bad sectors, and on a device-mapper
// error target where the machine has one.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/report_check.h"
#include "core/messages.h"
#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

using nlohmann::json;

// Runs the command line as a child process on small made-up sources and compares its exit code,
// its two output streams and the last line of its report with the exact text expected. The
// parameterized fixture runs its cases twice, once as root and once as nobody through runuser,
// because the two users meet different errors from the system. Its set-up writes a catalogue with
// one bitmap kind, a case then lays a source and prepares or mounts a destination, and the run
// comes last. Cases that need a mount, a loop device or device-mapper skip themselves where the
// machine offers none.
const std::string kBmp = "[BMP]\ntype=Graphics\nheader_0=42\nheader_1=4D\nsizeoffset=2\n";

// A bitmap-like hit of the given size: 42 4D, the size, filler.
Bytes Hit(std::uint32_t size) {
    // The catalogue's sizeoffset=2 points at the four size bytes written here. Hit(100) is 42 4D
    // 64 00 00 00 and then 94 bytes of 5A. A size below 6 would cut into the header, and a filler
    // that is not zero lets a case count the zeros put in by unreadable bytes.
    Bytes hit = Concat({{0x42, 0x4D}, LittleEndian32(size)});
    hit.resize(size, 0x5A);
    return hit;
}

// Finds the last line by looking for the newline before the final one. For "a\nb\n" end is 3, the
// search backwards from 2 finds the newline at 1, and the text from 2 on is parsed. A report of
// one line has no earlier newline and is parsed from 0; an empty one gives a null value.
json LastReportLine(const std::filesystem::path& report) {
    Bytes bytes = ReadBytes(report);
    std::string text(bytes.begin(), bytes.end());
    if (text.empty()) return {};
    std::size_t end = text.size() - 1;
    std::size_t start = text.rfind('\n', end - 1);
    return json::parse(text.substr(start == std::string::npos ? 0 : start + 1));
}

// Mounts what a case needs and takes it away again; empty reason when it is there.
struct Mounted {
    // Stays empty until a mount has succeeded, so the destructor never unmounts a folder that was
    // not mounted here.
    std::filesystem::path at;
    std::string loopImage;
    std::string skip;
    ~Mounted() {
        // MNT_DETACH takes the mount out of the tree even while something still uses it. A case
        // holds this object as a local, so the unmount comes before the fixture's temporary
        // directory is removed.
        if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
    }
};

// The parameter picks the user: false runs the program directly as root, true runs it as nobody
// through runuser. The test process itself stays root in both, which is what lets it mount, change
// modes and read the results.
class MessagesTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        nobody = GetParam();
        // A skip during set-up also keeps the test's body from running, so the cases may take root
        // for granted.
        if (geteuid() != 0) GTEST_SKIP() << "running as root and as nobody needs root";
        // Both users reach and write the test's directory.
        chmod(dir.path().c_str(), 0777);
        catalogue = dir / "catalogue.ini";
        WriteText(catalogue, kBmp);
        // The mode is set outright, since the umask of whoever runs the tests could otherwise
        // leave the catalogue unreadable for nobody.
        chmod(catalogue.c_str(), 0644);
        source = dir / "source.bin";
        destination = dir / "out";
        report = dir / "report.jsonl";
        // Comes last because the probe inside needs the directory opened above, and because a skip
        // raised in a helper returns from the helper alone; nothing is left here to run after it.
        if (nobody) ReachableCopies();
    }
    // The build lies in the clone, which other users may not enter (a home folder of mode
    // 0700): nobody runs copies of the programs in the test's own directory.
    void ReachableCopies() {
        std::filesystem::create_directory(dir / "bin");
        chmod((dir / "bin").c_str(), 0755);
        // Both paths are replaced in place, so cases must start cli and readFaultsCli, not the
        // build's own paths. The two programs need different file names, as copy_file fails when
        // its target exists.
        for (std::string* program : {&cli, &readFaultsCli}) {
            const std::filesystem::path copy =
                dir / "bin" / std::filesystem::path(*program).filename();
            std::filesystem::copy_file(*program, copy);
            chmod(copy.c_str(), 0755);
            *program = copy.string();
        }
        // Tries the copy once as nobody. A parent of the temporary directory may still be closed
        // to that user, and each case would then fail with runuser's message instead of the
        // program's.
        ProgramResult probe =
            RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", cli, "--version"});
        if (probe.exitCode != 0) {
            GTEST_SKIP() << "nobody cannot run a program in " << dir.path()
                         << " (is the temporary folder, TMPDIR, out of its reach?): " << probe.err;
        }
    }
    // Puts the common options ahead of the case's own, then for nobody puts runuser's words ahead
    // of those: -u nobody -- cli --catalogue and so on. The kinds member is read at the call, so a
    // case that wants another kind sets it first.
    ProgramResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--catalogue", catalogue.string(), "--report", report.string(),
                                   "--kinds", kinds});
        if (!nobody) return RunProgram(cli, args);
        args.insert(args.begin(), {"-u", "nobody", "--", cli});
        return RunProgram("/usr/sbin/runuser", args);
    }
    void Source(const Bytes& bytes) {
        WriteBytes(source, bytes);
        // Nobody must be able to read the source whatever the umask is; the case about an
        // unreadable source sets its own mode and does not come through here.
        chmod(source.c_str(), 0644);
    }
    // A file system of its own at destination, writable by everyone.
    void MountAt(Mounted& mount, const std::string& type, const std::string& options,
                 unsigned long flags) {
        std::filesystem::create_directories(destination);
        // An image is mounted by the mount command, which takes neither options nor flags from the
        // caller. Without an image the system call is made directly, with type as the file system
        // and "tmpfs" as a mere label.
        if (!mount.loopImage.empty()) {
            // A loop device is mount(8)'s to set up.
            std::string command = "mount -t " + type + " -o loop " + mount.loopImage + " " +
                                  destination.string() + " 2>/dev/null";
            if (std::system(command.c_str()) != 0) {
                mount.skip = type + " on a loop device could not be mounted here";
                return;
            }
        } else if (::mount("tmpfs", destination.c_str(), type.c_str(), flags, options.c_str()) !=
                   0) {
            // A failed mount is handed back as a reason instead of a skip raised here, since a
            // skip would end this helper and let the case run on. Callers must look at it right
            // after the call.
            mount.skip = type + " could not be mounted here: " + std::strerror(errno);
            return;
        }
        mount.at = destination;
        // Has to follow the mount: before it, the mode would go to the folder that the mount
        // covers. A read-only mount is left alone because changing a mode there fails.
        if ((flags & MS_RDONLY) == 0) chmod(destination.c_str(), 0777);
    }

    bool nobody = false;
    std::string kinds = "bmp";
    std::string cli = VANTRELO_CLI;
    std::string readFaultsCli = VANTRELO_CLI_READ_FAULTS;
    TempDir dir;
    std::filesystem::path catalogue;
    std::filesystem::path source;
    std::filesystem::path destination;
    std::filesystem::path report;
};

TEST_P(MessagesTest, ASourceThatCannotBeReadSaysWhyAndCreatesNothing) {
    struct Case {
        const char* what;
        // Puts the source into the state under test; it runs after the leftovers of the case
        // before are gone.
        std::function<void()> make;
        const char* reason;  // null: this user reads it
    };
    const Case cases[] = {
        {"missing", [] {}, "No such file or directory"},
        {"a directory", [&] { std::filesystem::create_directory(source); }, "Is a directory"},
        {"not readable for the user",
         [&] {
             // The test process is root, so the file belongs to root and mode 0600 shuts nobody
             // out. Root reads past the mode, which is why the expected reason is null for it and
             // the run must succeed.
             WriteBytes(source, Hit(100));
             chmod(source.c_str(), 0600);
         },
         nobody ? "Permission denied" : nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left a directory at the source's name, and a successful run
        // leaves a destination and a report; the checks for their absence below would trip over
        // those.
        std::filesystem::remove_all(source);
        std::filesystem::remove_all(destination);
        std::filesystem::remove(report);
        c.make();
        ProgramResult run = Cli({source.string(), destination.string()});
        if (c.reason == nullptr) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::string(kCouldNotReadSource) + "\nvantrelo-cli: cannot read '" +
                               source.string() + "': " + c.reason + "\n");
        EXPECT_EQ(run.out, "");
        // Each run is given a report path and a destination, so their absence shows that a source
        // that fails leaves neither behind.
        EXPECT_FALSE(std::filesystem::exists(destination));
        EXPECT_FALSE(std::filesystem::exists(report));
    }
}

TEST_P(MessagesTest, ADestinationThatCannotBeWrittenNamesTheFileAndTheReason) {
    Source(Lay(20000, {{10, Hit(5000)}}));
    Mounted readOnly;
    std::string reason;
    // One obstacle does not serve both users: root writes into a folder whatever its mode, so it
    // gets a read-only file system, while nobody is stopped by a folder of mode 0755 that root
    // owns.
    if (nobody) {
        // A directory of root's own.
        std::filesystem::create_directory(destination);
        chmod(destination.c_str(), 0755);
        reason = "Permission denied";
    } else {
        MountAt(readOnly, "tmpfs", "size=1m", MS_RDONLY);
        if (!readOnly.skip.empty()) GTEST_SKIP() << readOnly.skip;
        reason = "Read-only file system";
    }
    const std::string file = (destination / "File0001.bmp").string();
    ProgramResult run = Cli({source.string(), destination.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::string(kWriteError) + "\nvantrelo-cli: cannot create '" + file +
                           "': " + reason + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ListNames(destination), std::vector<std::string>{});
    // The report lies beside the destination and not in it, so it can still be written and tell of
    // the failure.
    json outcome = LastReportLine(report);
    EXPECT_EQ(outcome["outcome"], "failed");
    EXPECT_EQ(outcome["message"], kWriteError);
    EXPECT_EQ(outcome["error"], reason);
    EXPECT_EQ(outcome["failed_path"], file);
    EXPECT_EQ(outcome["files_written"], 0);
}

TEST_P(MessagesTest, AFullDiskSaysSoAndNamesThePartialFileWithItsSize) {
    Source(Lay(500000, {{100, Hit(400000)}}));
    Mounted small;
    // The file system holds 256k, or 262144 bytes, and the hit is 400000 bytes long, so the write
    // must run out of space partway.
    MountAt(small, "tmpfs", "size=256k", 0);
    if (!small.skip.empty()) GTEST_SKIP() << small.skip;
    const std::filesystem::path file = destination / "File0001.bmp";
    std::vector<std::string> args = {source.string(), destination.string()};
#ifdef VANTRELO_WITH_DFXML
    const std::filesystem::path xml = dir / "report.xml";
    args.insert(args.begin(), {"--dfxml", xml.string()});
#endif
    ProgramResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 1);
    // How much fits is the file system's affair, so the size is read from the disk, bounded on
    // both sides, and then used as the expected number in the message, the report and the DFXML.
    auto kept = std::filesystem::file_size(file);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 400000u);
    EXPECT_EQ(run.err, std::string(kNotEnoughFreeSpace) +
                           "\nvantrelo-cli: the destination is full (No space left on device); '" +
                           file.string() + "' was left partial, " + std::to_string(kept) +
                           " bytes\n");
    json outcome = LastReportLine(report);
    EXPECT_EQ(outcome["outcome"], "failed");
    EXPECT_EQ(outcome["message"], kNotEnoughFreeSpace);
    EXPECT_EQ(outcome["failed_path"], file.string());
    // The partial file with what it holds: the blocks copied and what the failing write put
    // there.
    const std::string sha256 = Sha256(ReadBytes(file));
    // The pieces are null because this hit lies in one stretch; offset and bytes already say where
    // its content came from.
    EXPECT_EQ(outcome["partial_file"], (json{{"path", file.string()},
                                             {"offset", 100},
                                             {"bytes", kept},
                                             {"sha256", sha256},
                                             {"pieces", nullptr}}));
#ifdef VANTRELO_WITH_DFXML
    pugi::xml_document document;
    ParseDfxml(xml, document);
    std::map<std::string, ListedFile> listed = DfxmlFiles(document);
    // Must stop the test when it fails, because indexing the map below would quietly add an empty
    // entry for a missing path.
    ASSERT_EQ(listed.count(file.string()), 1u);
    EXPECT_EQ(listed[file.string()].size, kept);
    EXPECT_EQ(listed[file.string()].sha256, sha256);
    // Its bytes are the hit's first ones: a byte run from the hit, as long as the file.
    EXPECT_EQ(listed[file.string()].runOffset, 100);
    EXPECT_EQ(listed[file.string()].runLength, static_cast<long long>(kept));
    EXPECT_EQ(listed[file.string()].error,
              std::string("left partial: ") + kNotEnoughFreeSpace + " (No space left on device)");
    pugi::xml_node end = document.child("dfxml").child("vantrelo:outcome");
    EXPECT_STREQ(end.attribute("status").value(), "failed");
    EXPECT_EQ(end.child_value("vantrelo:message"), std::string(kNotEnoughFreeSpace));
    EXPECT_STREQ(end.child_value("vantrelo:error"), "No space left on device");
#endif
}

// A file in two pieces left partial past its first piece: the report and the DFXML give the
// bytes it holds as the two pieces they came from.
TEST_P(MessagesTest, AFullDiskLeavesAFileInTwoPiecesWithBothItsPieces) {
    const Bytes png = ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "rejoin" /
                                "boundary.png");
    WriteText(catalogue, "[PNG]\nheader_0=89\nheader_1=50\nheader_2=4E\nheader_3=47\nstructure=png\n");
    kinds = "png";
    // The source is 4096 bytes of filler, the picture's first 8192 bytes at 4096, three blocks of
    // zeros from 12288, and the rest of the picture from 24576 on.
    Bytes bytes(4096, 0x11);
    bytes.insert(bytes.end(), png.begin(), png.begin() + 8192);
    bytes.resize(bytes.size() + 3 * 4096, 0);
    bytes.insert(bytes.end(), png.begin() + 8192, png.end());
    Source(bytes);
    Mounted small;
    // At 16k the file system has room for the first piece of 8192 bytes and part of the second, so
    // the cut falls inside the second piece.
    MountAt(small, "tmpfs", "size=16k", 0);
    if (!small.skip.empty()) GTEST_SKIP() << small.skip;
    const std::filesystem::path file = destination / "File0001.png";
    std::vector<std::string> args = {source.string(), destination.string()};
#ifdef VANTRELO_WITH_DFXML
    const std::filesystem::path xml = dir / "report.xml";
    args.insert(args.begin(), {"--dfxml", xml.string()});
#endif
    ProgramResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 1);
    const Bytes kept = ReadBytes(file);
    // These two bounds carry the lines after them: above 8192 the subtraction for the second piece
    // cannot wrap, and below the picture's size the comparison does not read past its end.
    ASSERT_GT(kept.size(), 8192u);
    ASSERT_LT(kept.size(), png.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), png.begin())) << "not the file's first bytes";
    const std::size_t second = kept.size() - 8192;
    const json partial = LastReportLine(report)["partial_file"];
    EXPECT_EQ(partial["offset"], 4096);
    EXPECT_EQ(partial["pieces"], json::parse("[{\"offset\":4096,\"length\":8192},{\"offset\":" +
                                             std::to_string(4096 + 8192 + 3 * 4096) +
                                             ",\"length\":" + std::to_string(second) + "}]"));
#ifdef VANTRELO_WITH_DFXML
    pugi::xml_document document;
    ParseDfxml(xml, document);
    // Each byte run becomes three numbers: its place in the file, its place in the source and its
    // length. The expected list is 0, 4096, 8192 and then 8192, 24576 and what is left. Runs of
    // any further file object would lengthen the list and fail.
    std::vector<unsigned long long> runs;
    for (pugi::xml_node file : document.child("dfxml").children("fileobject")) {
        for (pugi::xml_node piece : file.child("byte_runs").children("byte_run")) {
            runs.insert(runs.end(), {piece.attribute("offset").as_ullong(),
                                     piece.attribute("img_offset").as_ullong(),
                                     piece.attribute("len").as_ullong()});
        }
    }
    EXPECT_EQ(runs, (std::vector<unsigned long long>{0, 4096, 8192, 8192, 4096 + 8192 + 3 * 4096,
                                                     second}));
#endif
}

TEST_P(MessagesTest, ReservedBlocksAreFullForTheUserButNotForRoot) {
    // ext4 keeps half its blocks for root: the file system has more free blocks than the
    // hit needs, yet a user's write fails with ENOSPC, and that is what the message follows.
    const std::filesystem::path image = dir / "ext4.img";
    WriteText(image, "");
    // Makes a sparse image of 4 MiB (4194304 bytes). Half of it is reserved for root, so the hit
    // of 1500000 bytes fits for root and not in what remains for nobody.
    ASSERT_EQ(truncate(image.c_str(), 4 << 20), 0);
    if (std::system(("mkfs.ext4 -q -m 50 " + image.string() + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "mkfs.ext4 is not available here";
    }
    Mounted disk;
    disk.loopImage = image.string();
    MountAt(disk, "ext4", "", 0);
    if (!disk.skip.empty()) GTEST_SKIP() << disk.skip;
    Source(Lay(1600000, {{0, Hit(1500000)}}));
    ProgramResult run = Cli({source.string(), destination.string()});
    if (!nobody) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(std::filesystem::file_size(destination / "File0001.bmp"), 1500000u);
        return;
    }
    EXPECT_EQ(run.exitCode, 1);
    // Compares the first line alone, since the second names the partial file's size, which depends
    // on how the file system lays out its blocks.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), kNotEnoughFreeSpace) << run.err;
}

// The first child of pid (runuser's own child: the program it runs as the user).
pid_t ChildOf(pid_t pid) {
    // The kernel lists the children's process ids separated by spaces, and stoi stops at the first
    // space: "4242 4243 " gives 4242. With no child listed the given pid is returned, so the
    // signal goes to that process itself.
    Bytes text =
        ReadBytes("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::string list(text.begin(), text.end());
    return list.empty() ? pid : static_cast<pid_t>(std::stoi(list));
}

TEST_P(MessagesTest, CtrlCEndsWithStoppedAndTheCount) {
    std::filesystem::create_directory(destination);
    chmod(destination.c_str(), 0777);
    // A complete hit of eight bytes at the very start: the two header bytes, the size 8 and two
    // bytes of content. It is the one file the count expects.
    Source(Lay(64, {{0, {0x42, 0x4D, 8, 0, 0, 0, 1, 2}}}));
    // Stretches the source to 1 TiB without using disk space, so the search is still under way
    // when the signal arrives.
    ASSERT_EQ(truncate(source.c_str(), 1LL << 40), 0);
    std::vector<std::string> args = {
        "--catalogue", catalogue.string(), "--report",          report.string(),
        "--all",       source.string(),    destination.string()};
    std::string program = cli;
    if (nobody) {
        args.insert(args.begin(), {"-u", "nobody", "--", cli});
        program = "/usr/sbin/runuser";
    }
    ProgramResult run = RunProgram(program, args, {}, [&](pid_t child) {
        // Wait for the report's first line: the search has begun.
        for (int i = 0; i < 2000 && ReadBytes(report).empty(); ++i) usleep(5000);
        // The wait above gives up after 2000 turns of 5 ms, about ten seconds. This further 50 ms
        // leaves time for the hit at offset 0 to be written, which the count of 1 relies on.
        usleep(50000);
        // Ctrl-C reaches the whole foreground group; runuser forks the program as its
        // child, and the program is what must hear it.
        kill(nobody ? ChildOf(child) : child, SIGINT);
    });
    // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_EQ(run.out, "Stopped.\nFound: 1 file(s).\n");
    json outcome = LastReportLine(report);
    EXPECT_EQ(outcome["outcome"], "stopped");
    EXPECT_EQ(outcome["files_written"], 1);
}

TEST_P(MessagesTest, UnreadableBytesAreWarnedOfReportedAndMarked) {
    // The second hit covers bytes 70000 to 74999, so the fault at 72192 falls inside it, while the
    // one at 150016 lies past both hits and must still be reported.
    Source(Lay(200000, {{100, Hit(3000)}, {70000, Hit(5000)}}));
    // Each entry is an offset and a length: 72192+1024 ends at byte 73215 and 150016+512 at
    // 150527, together the 1536 bytes of the warning. The child takes the variable from this
    // process's environment.
    setenv("VANTRELO_TEST_READ_FAULTS", "72192+1024,150016+512", 1);
    std::vector<std::string> args = {"--catalogue",   catalogue.string(),  "--report",
                                     report.string(), "--kinds",           "bmp",
                                     source.string(), destination.string()};
    std::string program = readFaultsCli;
    if (nobody) {
        args.insert(args.begin(),
                    {"-u", "nobody", "-w", "VANTRELO_TEST_READ_FAULTS", "--", readFaultsCli});
        program = "/usr/sbin/runuser";
    }
    ProgramResult run = RunProgram(program, args);
    // The variable belongs to the whole test process, so it is taken away before the checks;
    // otherwise later runs would inherit it.
    unsetenv("VANTRELO_TEST_READ_FAULTS");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Operation finished.\nFound: 2 file(s).\n");
    EXPECT_EQ(run.err,
              "vantrelo-cli: warning: 1536 bytes of the source could not be read and were read "
              "as zeros: bytes 72192 to 73215, bytes 150016 to 150527\n");
    json outcome = LastReportLine(report);
    EXPECT_EQ(outcome["read_errors"],
              json::parse(R"([{"offset":72192,"length":1024},{"offset":150016,"length":512}])"));
    EXPECT_EQ(outcome["unread_bytes"], 1536);
    Bytes second = ReadBytes(destination / "File0002.bmp");
    ASSERT_EQ(second.size(), 5000u);
    // The size 5000 is stored as 88 13 00 00, which gives two zeros of the hit's own; the other
    // 1024 are the unread bytes, and the filler 5A adds none.
    EXPECT_EQ(std::count(second.begin(), second.end(), 0), 1024 + 2);
}

// Bool() yields false and true, and the function below turns them into the suffixes Root and
// Nobody, so a failure's name tells which user met it.
INSTANTIATE_TEST_SUITE_P(AsRootAndAsNobody, MessagesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Nobody" : "Root";
                         });

// A real failing device: a device-mapper table whose middle is the `error` target.
TEST(DeviceMapperTest, ABadRangeOfARealDeviceIsReadAsZerosAndReported) {
    if (geteuid() != 0) GTEST_SKIP() << "device-mapper needs root";
    if (std::system("dmsetup version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "the kernel offers no device-mapper here (dmsetup version fails)";
    }
    TempDir dir;
    const std::filesystem::path image = dir / "disk.img";
    // The image is 1048576 bytes, or 2048 sectors of 512. The second hit covers bytes 600000 to
    // 799999 and so spans the failing range; the first lies well before it.
    WriteBytes(image, Lay(1 << 20, {{4096, Hit(3000)}, {600000, Hit(200000)}}));
    std::string loop;
    {
        // Started through a pipe because losetup prints the name of the device it chose, and that
        // name is needed for the table and for detaching it.
        FILE* pipe = popen(("losetup --find --show " + image.string()).c_str(), "r");
        char line[256] = {};
        if (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) loop = line;
        if (pipe != nullptr) pclose(pipe);
    }
    // The newline from fgets has to go, or it would split the lines of the table and the detach
    // command.
    if (!loop.empty() && loop.back() == '\n') loop.pop_back();
    if (loop.empty()) GTEST_SKIP() << "no loop device could be set up";
    // Sectors 1300 to 1339 (bytes 665600 to 686079) fail; the rest maps the image.
    const std::string name = "vantrelo-test-" + std::to_string(getpid());
    // Each row gives a start, a length in sectors and a target. The rows must join without a gap:
    // 1300 + 40 + 708 = 2048, the whole image. The failing 40 sectors make the 20480 bytes the
    // report gives.
    const std::string table =
        "0 1300 linear " + loop + " 0\n1300 40 error\n1340 708 linear " + loop + " 1340\n";
    WriteText(dir / "table", table);
    int made = std::system(("dmsetup create " + name + " " + (dir / "table").string()).c_str());
    // Removes the mapping before detaching the loop device under it, as the mapping holds that
    // device open. It is built before the skip below, so the loop device is released even when
    // dmsetup failed.
    struct Cleanup {
        std::string name, loop;
        bool made;
        ~Cleanup() {
            if (made) std::system(("dmsetup remove " + name).c_str());
            std::system(("losetup -d " + loop).c_str());
        }
    } cleanup{name, loop, made == 0};
    if (made != 0) GTEST_SKIP() << "dmsetup create failed here";
    WriteText(dir / "catalogue.ini", kBmp);
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", (dir / "catalogue.ini").string(), "--report",
                                  (dir / "report.jsonl").string(), "--kinds", "bmp",
                                  "/dev/mapper/" + name, (dir / "out").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Operation finished.\nFound: 2 file(s).\n");
    EXPECT_NE(run.err.find("bytes 665600 to 686079"), std::string::npos) << run.err;
    json outcome = LastReportLine(dir / "report.jsonl");
    EXPECT_EQ(outcome["read_errors"], json::parse(R"([{"offset":665600,"length":20480}])"));
    // The hit away from the bad range must come out byte for byte, so the errors elsewhere have
    // not touched it.
    EXPECT_EQ(ReadBytes(dir / "out" / "File0001.bmp"), Hit(3000));
}

}  // namespace
}  // namespace vantrelo::testing
