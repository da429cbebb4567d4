// vantrelo-cli end to end: real files carved byte for byte, every failure with its exit
// code, Ctrl-C, progress on a terminal, and nothing written outside the destination.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pty.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "core/messages.h"
#include "support/native_path.h"
#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(VANTRELO_FIXTURES) / "engine";

#ifdef _WIN32
const std::string kProgramName = "vantrelo-cli.exe";
#else
const std::string kProgramName = "vantrelo-cli";
#endif

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        catalogue = dir / "catalogue.ini";
        std::filesystem::copy_file(VANTRELO_SHIPPED_CATALOGUE, catalogue);
        source = dir / "source.bin";
        destination = dir / "out";
    }
    ProgramResult Cli(std::vector<std::string> args, const std::string& cwd = {}) {
        args.insert(args.begin(), {"--catalogue", catalogue.string()});
        return RunProgram(VANTRELO_CLI, args, cwd);
    }
    // What the temporary directory holds besides what a test put there itself.
    std::vector<std::string> Others(std::initializer_list<std::string> expected) {
        std::vector<std::string> names = ListNames(dir.path());
        for (const std::string& name : expected) std::erase(names, name);
        return names;
    }
    TempDir dir;
    std::filesystem::path catalogue;
    std::filesystem::path source;
    std::filesystem::path destination;
};

const std::string kReport3 = "Operation finished.\nFound: 3 file(s).\n";

TEST_F(CliTest, CarvesTheRealFilesOfATarArchiveByteForByte) {
    ProgramResult run =
        Cli({"--kinds", "wav,BMP", (kFixtures / "sample.tar").string(), destination.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kReport3);
    EXPECT_EQ(run.err, "");  // not a terminal: no progress
    EXPECT_EQ(ListNames(destination),
              (std::vector<std::string>{"File0001.bmp", "File0001.wav", "File0002.bmp"}));
    EXPECT_EQ(ReadBytes(destination / "File0001.bmp"), ReadBytes(kFixtures / "picture.bmp"));
    EXPECT_EQ(ReadBytes(destination / "File0002.bmp"), ReadBytes(kFixtures / "tiny.bmp"));
    EXPECT_EQ(ReadBytes(destination / "File0001.wav"), ReadBytes(kFixtures / "tone.wav"));
    EXPECT_EQ(Others({"catalogue.ini", "out"}), std::vector<std::string>{});

    // A second search into the same directory goes on after the first one's files.
    run = Cli({"--kinds", "bmp", (kFixtures / "sample.tar").string(), destination.string()});
    EXPECT_EQ(run.out, "Operation finished.\nFound: 2 file(s).\n");
    EXPECT_EQ(ReadBytes(destination / "File0003.bmp"), ReadBytes(kFixtures / "picture.bmp"));
}

TEST_F(CliTest, RelativePathsAndAMissingDestinationTree) {
    std::filesystem::copy_file(kFixtures / "sample.tar", dir / "sample.tar");
    ProgramResult run = Cli({"--audio", "sample.tar", "nested/out"}, dir.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Operation finished.\nFound: 1 file(s).\n");
    EXPECT_EQ(ListNames(dir / "nested" / "out"), std::vector<std::string>{"File0001.wav"});
}

TEST_F(CliTest, KindsAreAskedForByTheirNameOrByTheExtensionTheirFilesGet) {
    WriteText(catalogue,
              "[BMP]\nheader_0=42\nheader_1=4D\nstructure=bmp\n"
              "[B2]\nheader_0=42\nheader_1=4D\nstructure=bmp\nextension=bmp\n"
              "[WAV]\nheader_0=52\nheader_1=49\nheader_2=46\nheader_3=46\nsizeoffset=4\n");
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"bmp", {"File0001.bmp", "File0002.bmp", "File0003.bmp", "File0004.bmp"}},
        {"b2", {"File0001.bmp", "File0002.bmp"}},
        {"B2,wav", {"File0001.bmp", "File0001.wav", "File0002.bmp"}},
    };
    for (const auto& [kinds, names] : cases) {
        SCOPED_TRACE(kinds);
        std::filesystem::remove_all(destination);
        ProgramResult run =
            Cli({"--kinds", kinds, (kFixtures / "sample.tar").string(), destination.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ListNames(destination), names);
    }
}

TEST_F(CliTest, ListsTheCatalogueInRowOrder) {
    WriteText(catalogue,
              "[WAV]\ntype=Audio\nname=Wave sound\nheader_0=52\nsizeoffset=4\n"
              "[bmp]\ntype=Graphics\nheader_0=42\n[Jpg]\nheader_0=FF\n"
              "[P]\nheader_0=89\nstructure=PNG\n[X]\n");
    ProgramResult run = Cli({"--list"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "WAV\tAudio\tWave sound\tsize field at 4\n"
              "bmp\tGraphics\t\trest of source\n"
              "Jpg\t\t\testimate\n"
              "P\t\t\tstructure png\n"
              "X\t\t\tinvalid\n");
}

TEST_F(CliTest, TheDefaultCatalogueIsTheOneBesideTheProgram) {
    std::filesystem::create_directory(dir / "bin");
    const std::filesystem::path program = dir / "bin" / kProgramName;
    const std::string elsewhere = dir.path().root_path().string();
    std::filesystem::copy_file(VANTRELO_CLI, program);
    WriteText(dir / "bin" / "Vantrelo.ini", "[ONLY]\ntype=Video\n");
    ProgramResult run = RunProgram(program.string(), {"--list"}, elsewhere);
    EXPECT_EQ(run.out, "ONLY\tVideo\t\tinvalid\n");
    std::filesystem::remove(dir / "bin" / "Vantrelo.ini");
    run = RunProgram(program.string(), {"--list"}, elsewhere);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Couldn't load file '" + (dir / "bin" / "Vantrelo.ini").string() + "'.\n");
}

struct UsageCase {
    std::vector<std::string> args;
    const char* says;
};

TEST_F(CliTest, AWrongCommandLineExitsWithTwo) {
    WriteBytes(source, Bytes(100, 0));
    WriteText(catalogue, "[BMP]\ntype=Graphics\nheader_0=42\n[WAV]\ntype=Audio\nheader_0=52\n");
    const std::string s = source.string();
    const std::string d = destination.string();
    const UsageCase cases[] = {
        {{}, "choose the kinds"},
        {{"--kinds"}, "--kinds needs a value"},
        {{"--kinds", "bmp,", s, d}, "empty extension"},
        {{"--kinds", "bmp,mid", s, d}, "no kind 'mid'"},
        {{"--video", s, d}, "no kind in the catalogue is selected"},
        {{"--all", s}, "give a SOURCE file and a DESTINATION"},
        {{"--all", s, d, d}, "too many arguments"},
        {{"--all", "--audio", s, d}, "choose the kinds once"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--all", "--report", s, d}, "give a SOURCE file and a DESTINATION"},
        {{"--all", s, d, "--report"}, "--report needs a value"},
        {{"--all", "--report=", s, d}, "--report needs a file name"},
        {{"--all", "--report", "-", "--dfxml", "-", s, d}, "can't both go to standard output"},
        {{"--kinds", "bmp", "--kinds", "wav", s, d}, "choose the kinds once"},
        {{"--all", "--threads", "-1", s, d}, "--threads takes a number from 0 to 64"},
        {{"--all", "--threads", "65", s, d}, "--threads takes a number from 0 to 64"},
        {{"--all", "--threads=", s, d}, "--threads takes a number"},
        {{"--all", "--threads", "two", s, d}, "--threads takes a number"},
        {{"--all", "--per-kind", "--threads", "2", s, d}, "--threads is for the one read"},
        {{"--all", s, s}, "is not a directory"},
        {{"--all", s, d + "/" + std::string(300, 'x')}, "too long"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.says);
        ProgramResult run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(CliTest, NoArgumentsAtAllPrintTheUsage) {
    ProgramResult run = RunProgram(VANTRELO_CLI, {});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("Usage: vantrelo-cli", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("--dry-run"), std::string::npos);
    EXPECT_EQ(run.out, "");
}

TEST_F(CliTest, KindsTakeBlanksAroundTheirCommas) {
    ProgramResult run =
        Cli({"--kinds", " wav , BMP", (kFixtures / "sample.tar").string(), destination.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kReport3);
}

TEST_F(CliTest, AFileThatIsNoCatalogueIsSaidToBeNone) {
    const std::pair<std::string, std::string> cases[] = {
        {(kFixtures / "picture.bmp").string(), "it holds binary data"},
        {(dir / "notes.txt").string(), "it has no [section] lines"},
    };
    WriteText(dir / "notes.txt", "header_0=42\nsome words\n");
    for (const auto& [file, why] : cases) {
        SCOPED_TRACE(file);
        for (std::vector<std::string> args :
             {std::vector<std::string>{"--list"},
              std::vector<std::string>{"--all", (kFixtures / "sample.tar").string(),
                                       destination.string()}}) {
            args.insert(args.begin(), {"--catalogue", file});
            ProgramResult run = RunProgram(VANTRELO_CLI, args);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, "vantrelo-cli: '" + file + "' is not a catalogue: " + why + "\n");
            EXPECT_EQ(run.out, "");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(CliTest, HelpAndVersion) {
    ProgramResult help = Cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: vantrelo-cli"), std::string::npos);
    ProgramResult version = Cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vantrelo-cli " VANTRELO_VERSION "\n");
}

struct FailureCase {
    const char* what;
    std::string catalogueText;
    bool sourceExists;
    bool directoryInTheWay;
    std::string message;
    // The command line's own line after the message, with the path and the reason; empty
    // when the message says it all.
    std::string explanation;
};

TEST_F(CliTest, EveryEngineFailureIsReportedOnStderrWithExitOne) {
    const std::string bmp = "[BMP]\ntype=Graphics\nheader_0=42\nheader_1=4D\nsizeoffset=2\n";
    const std::string out = (destination / "File0001.bmp").string();
    const FailureCase cases[] = {
        {"invalid kind", bmp + "[ANY]\ntype=Other\n", true, false, kInvalidFormatDefinition,
         "vantrelo-cli: the kind [ANY] in '" + catalogue.string() +
             "' has no fixed signature byte (header_0 to header_9 are all wildcards or "
             "missing)\n"},
        {"no source", bmp, false, false, kCouldNotReadSource,
         "vantrelo-cli: cannot read '" + source.string() + "': No such file or directory\n"},
        {"write error", bmp, true, true, kWriteError,
         "vantrelo-cli: cannot create '" + out + "': Is a directory\n"},
        {"a separator in the extension", "[A/B]\nheader_0=42\n", true, false,
         "The extension 'A/B' can't be used in a file name.", ""},
#ifdef _WIN32
        {"a backslash in the extension", "[..\\B]\nheader_0=42\n", true, false,
         "The extension '..\\B' can't be used in a file name.", ""},
        {"a stream name in the extension", "[A:B]\nheader_0=42\n", true, false,
         "The extension 'A:B' can't be used in a file name.", ""},
#endif
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(destination);
        std::filesystem::create_directory(destination);
        std::filesystem::remove(source);
        if (c.sourceExists) WriteBytes(source, Lay(100, {{10, {0x42, 0x4D, 8, 0, 0, 0}}}));
        if (c.directoryInTheWay) std::filesystem::create_directory(destination / "File0001.bmp");
        WriteText(catalogue, c.catalogueText);
        ProgramResult run = Cli({"--all", source.string(), destination.string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.message + "\n" + c.explanation);
        EXPECT_EQ(run.out, "");
    }
    // The bitmap was written before the invalid kind stopped the search.
    std::filesystem::remove_all(destination);
    WriteBytes(source, Lay(100, {{10, {0x42, 0x4D, 8, 0, 0, 0}}}));
    WriteText(catalogue, cases[0].catalogueText);
    Cli({"--all", source.string(), destination.string()});
    EXPECT_EQ(ListNames(destination), std::vector<std::string>{"File0001.bmp"});

    std::filesystem::remove(catalogue);
    ProgramResult run = Cli({"--all", source.string(), destination.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Couldn't load file '" + catalogue.string() + "'.\n");
}

#ifndef _WIN32
TEST_F(CliTest, AFullDiskIsReportedAndKeepsWhatWasWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    std::filesystem::create_directory(destination);
    if (mount("tmpfs", destination.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "tmpfs could not be mounted here";
    }
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{destination};
    Bytes big = Concat({{0x42, 0x4D}, LittleEndian32(400000), Bytes(399994, 0x5A)});
    WriteBytes(source, Lay(500000, {{100, big}}));
    WriteText(catalogue, "[BMP]\ntype=Graphics\nheader_0=42\nheader_1=4D\nsizeoffset=2\n");
    ProgramResult run = Cli({"--all", source.string(), destination.string()});
    EXPECT_EQ(run.exitCode, 1);
    auto kept = std::filesystem::file_size(destination / "File0001.bmp");
    EXPECT_EQ(run.err, std::string(kNotEnoughFreeSpace) +
                           "\nvantrelo-cli: the destination is full (No space left on device); '" +
                           (destination / "File0001.bmp").string() + "' was left partial, " +
                           std::to_string(kept) + " bytes\n");
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 400000u);
    Bytes part = ReadBytes(destination / "File0001.bmp");
    EXPECT_TRUE(std::equal(part.begin(), part.end(), big.begin()));
}

// Whether pid has path open: it has started scanning it.
bool HasOpen(pid_t pid, const std::filesystem::path& path) {
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    }
    return false;
}

TEST_F(CliTest, CtrlCStopsLikeCancelAndStillReports) {
    // A terabyte of holes takes far longer to scan than the test waits.
    std::filesystem::create_directory(destination);
    Bytes hit = {0x42, 0x4D, 8, 0, 0, 0, 1, 2};
    WriteBytes(source, Lay(64, {{0, hit}}));
    ASSERT_TRUE(ResizeFile(source, 1ULL << 40));
    WriteText(catalogue,
              "[BMP]\ntype=Graphics\nheader_0=42\nheader_1=4D\nsizeoffset=2\n"
              "[WAV]\ntype=Audio\nheader_0=52\nsizeoffset=4\n");
    ProgramResult run = RunProgram(
        VANTRELO_CLI,
        {"--catalogue", catalogue.string(), "--all", source.string(), destination.string()}, {},
        [&](pid_t child) {
            for (int i = 0; i < 2000 && !HasOpen(child, source); ++i) {
                usleep(5000);
            }
            kill(child, SIGINT);
        });
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_EQ(run.out, "Stopped.\nFound: 1 file(s).\n");
    EXPECT_EQ(ReadBytes(destination / "File0001.bmp"), hit);
    EXPECT_EQ(ListNames(destination).size(), 1u);
}

#else
// Ctrl-Break reaches only the child's own process group (Ctrl-C cannot be sent to one
// alone); the console control handler takes both as Cancel.
TEST_F(CliTest, CtrlBreakStopsLikeCancelAndStillReports) {
    std::filesystem::create_directory(destination);
    Bytes hit = {0x42, 0x4D, 8, 0, 0, 0, 1, 2};
    WriteBytes(source, Lay(64, {{0, hit}}));
    ASSERT_TRUE(ResizeFile(source, 1ULL << 40));
    WriteText(catalogue,
              "[BMP]\ntype=Graphics\nheader_0=42\nheader_1=4D\nsizeoffset=2\n"
              "[WAV]\ntype=Audio\nheader_0=52\nsizeoffset=4\n");
    bool sent = false;
    ProgramResult run = RunProgram(
        VANTRELO_CLI,
        {"--catalogue", catalogue.string(), "--all", source.string(), destination.string()}, {},
        [&](ProgramId child) {
            // The hit at offset 0 is written as soon as the search has started.
            for (int i = 0; i < 2000 && !std::filesystem::exists(destination / "File0001.bmp");
                 ++i) {
                Sleep(5);
            }
            Sleep(100);
            sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child) != 0;
            if (!sent) {
                HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, child);
                if (process != nullptr) {
                    TerminateProcess(process, 99);
                    CloseHandle(process);
                }
            }
        });
    if (!sent) GTEST_SKIP() << "no console here to send Ctrl-Break through";
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_EQ(run.out, "Operation finished.\nFound: 1 file(s).\n");
    EXPECT_EQ(ReadBytes(destination / "File0001.bmp"), hit);
    EXPECT_EQ(ListNames(destination).size(), 1u);
}
#endif

#ifdef _WIN32
// Names outside the ANSI code page reach the program through the wide command line and the
// files through the wide calls; the catalogue's UTF-8 texts come out as UTF-8 on a pipe.
TEST_F(CliTest, NamesOutsideTheAnsiCodePageWorkThroughout) {
    const std::filesystem::path folder =
        dir.path() / std::filesystem::path(u8"\u65E5\u672C-\u0394");
    std::filesystem::create_directory(folder);
    const std::filesystem::path from = folder / std::filesystem::path(u8"\u00E9t\u00E9-\u4E2D.tar");
    const std::filesystem::path to =
        folder / std::filesystem::path(u8"\u0432\u044B\u0445\u043E\u0434");
    std::filesystem::copy_file(kFixtures / "sample.tar", from);
    ProgramResult run = Cli({"--kinds", "bmp,wav", PathText(from), PathText(to)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kReport3);
    EXPECT_EQ(ReadBytes(to / "File0001.wav"), ReadBytes(kFixtures / "tone.wav"));

    WriteText(catalogue, "[BMP]\ntype=Graphics\nname=Bitmap \xC2\xB7 \xE6\x97\xA5\nheader_0=42\n");
    run = Cli({"--list"});
    EXPECT_EQ(run.out, "BMP\tGraphics\tBitmap \xC2\xB7 \xE6\x97\xA5\trest of source\n");
}
#endif

#ifndef _WIN32
TEST_F(CliTest, ATerminalShowsTheKindAndAProgressBar) {
    WriteBytes(source, Lay(300000, {{10, ReadBytes(kFixtures / "tiny.bmp")}}));
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(VANTRELO_CLI, VANTRELO_CLI, "--catalogue", catalogue.c_str(), "--kinds", "bmp",
              source.c_str(), destination.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(terminal, buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(seen.find("Searching *.BMP files..."), std::string::npos) << seen;
    EXPECT_NE(seen.find("%"), std::string::npos);
    EXPECT_NE(seen.find(" 65%"), std::string::npos);  // the third of five windows
    EXPECT_NE(seen.find("Found: 1 file(s)."), std::string::npos);
}

#endif

}  // namespace
}  // namespace vantrelo::testing
