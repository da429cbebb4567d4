// vantrelo-cli end to end: real files carved byte for byte, every failure with its exit
// code, Ctrl-C, progress on a terminal, and nothing written outside the destination.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#ifndef _WIN32
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "cli/cli_platform.h"
#include "cli/sha256.h"
#include "core/globals.h"
#include "core/messages.h"
#include "filesystems/disk_layout.h"
#include "support/environment.h"
#include "support/native_path.h"
#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

// Runs the built command-line program as a child process and checks its exit status, both output
// streams and the files it leaves in a temporary directory. CliTest gives each test its own copy
// of the shipped catalogue, which many tests overwrite with a few sections of their own, and Cli
// names that copy ahead of the test's arguments. The expected statuses are 0 for a finished
// search, 1 for a failure, 2 for a wrong command line and 130 for an interrupted search.
// Terminals, signals and full disks are tried on one platform, console events on the other.
const std::filesystem::path kFixtures = std::filesystem::path(VANTRELO_FIXTURES) / "engine";

#ifdef _WIN32
const std::string kProgramName = "vantrelo-cli.exe";
#else
const std::string kProgramName = "vantrelo-cli";
#endif

class CliTest : public ::testing::Test {
  protected:
    // Only the catalogue is created. The source and destination are just paths at this point, so a
    // test can check what happens when they are missing and that the program makes the destination
    // itself.
    void SetUp() override {
        catalogue = dir / "catalogue.ini";
        std::filesystem::copy_file(VANTRELO_SHIPPED_CATALOGUE, catalogue);
        source = dir / "source.bin";
        destination = dir / "out";
    }
    ProgramResult Cli(std::vector<std::string> args, const std::string& cwd = {}) {
        // The option goes in front, so what follows reaches the program in the order the test
        // wrote it. It also means that even an empty list gives the program arguments; a test that
        // wants none calls RunProgram itself.
        args.insert(args.begin(), {"--catalogue", catalogue.string()});
        return RunProgram(VANTRELO_CLI, args, cwd);
    }
    // What the temporary directory holds besides what a test put there itself.
    std::vector<std::string> Others(std::initializer_list<std::string> expected) {
        std::vector<std::string> names = ListNames(dir.path());
        // Names that are expected but absent are no error here; the result tells only of entries
        // that nobody asked for.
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
    // The kinds are given in mixed case and out of catalogue order, and neither may change the
    // result.
    ProgramResult run =
        Cli({"--kinds", "wav,BMP", (kFixtures / "sample.tar").string(), destination.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kReport3);
    EXPECT_EQ(run.err, "");  // not a terminal: no progress
    // Files are numbered for each extension separately, so there is a File0001 of both kinds.
    EXPECT_EQ(ListNames(destination),
              (std::vector<std::string>{"File0001.bmp", "File0001.wav", "File0002.bmp"}));
    EXPECT_EQ(ReadBytes(destination / "File0001.bmp"), ReadBytes(kFixtures / "picture.bmp"));
    EXPECT_EQ(ReadBytes(destination / "File0002.bmp"), ReadBytes(kFixtures / "tiny.bmp"));
    EXPECT_EQ(ReadBytes(destination / "File0001.wav"), ReadBytes(kFixtures / "tone.wav"));
    // The destination is the only new entry beside the catalogue: no temporary or stray file was
    // left next to it.
    EXPECT_EQ(Others({"catalogue.ini", "out"}), std::vector<std::string>{});

    // A second search into the same directory goes on after the first one's files.
    run = Cli({"--kinds", "bmp", (kFixtures / "sample.tar").string(), destination.string()});
    EXPECT_EQ(run.out, "Operation finished.\nFound: 2 file(s).\n");
    // Numbers 1 and 2 are taken, so the first bitmap comes out again as number 3, while the count
    // printed covers this run alone.
    EXPECT_EQ(ReadBytes(destination / "File0003.bmp"), ReadBytes(kFixtures / "picture.bmp"));
}

TEST_F(CliTest, RelativePathsAndAMissingDestinationTree) {
    std::filesystem::copy_file(kFixtures / "sample.tar", dir / "sample.tar");
    // The source and destination are relative to the directory the program is started in. Neither
    // "nested" nor "out" exists, so both levels have to be created.
    ProgramResult run = Cli({"--audio", "sample.tar", "nested/out"}, dir.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Operation finished.\nFound: 1 file(s).\n");
    EXPECT_EQ(ListNames(dir / "nested" / "out"), std::vector<std::string>{"File0001.wav"});
}

TEST_F(CliTest, KindsAreAskedForByTheirNameOrByTheExtensionTheirFilesGet) {
    // BMP and B2 have the same signature, and B2's files also get the extension bmp. "bmp"
    // therefore selects both, by name and by extension, and each kind writes the two bitmaps: four
    // files. "b2" fits one section only and gives two.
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
        // Numbering goes on after the files already there, so each case needs an empty destination
        // for its names to start at 1.
        std::filesystem::remove_all(destination);
        ProgramResult run =
            Cli({"--kinds", kinds, (kFixtures / "sample.tar").string(), destination.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ListNames(destination), names);
    }
}

TEST_F(CliTest, ListsTheCatalogueInRowOrderWithTheExtensionItsFilesGet) {
    // The sections leave out different keys on purpose, so that each way of sizing a file appears
    // in the listing, along with a section that could not be searched for.
    WriteText(catalogue,
              "[WAV]\ntype=Audio\nname=Wave sound\nheader_0=52\nsizeoffset=4\n"
              "[bmp]\ntype=Graphics\nheader_0=42\n[Jpg]\nheader_0=FF\n"
              "[P]\nheader_0=89\nstructure=PNG\n[X]\n"
              "[TGAR]\ntype=Graphics\nheader_0=00\nextension=TGA\n");
    ProgramResult run = Cli({"--list"});
    EXPECT_EQ(run.exitCode, 0);
    // The columns are divided by tabs, and empty ones are kept so that later columns do not move.
    // [P] shows its structure in lower case, but its files are still named after the section. [X]
    // has no signature and is listed as invalid without making the listing fail.
    EXPECT_EQ(run.out,
              "WAV\tAudio\tWave sound\tsize field at 4\twav\n"
              "bmp\tGraphics\t\trest of source\tbmp\n"
              "Jpg\t\t\testimate\tjpg\n"
              "P\t\t\tstructure png\tp\n"
              "X\t\t\tinvalid\tx\n"
              "TGAR\tGraphics\t\testimate\ttga\n");
    // Which catalogue was read goes to stderr, so that the listing stays a table.
    EXPECT_EQ(run.err, "vantrelo-cli: catalogue read: " + PathText(catalogue) + "\n");
}

TEST_F(CliTest, WithoutCatalogueTheUsersOwnComesBeforeTheOneBesideTheProgram) {
#ifdef _WIN32
    ScopedEnvironment user("APPDATA", PathText(dir / "config"));
    const std::filesystem::path userCatalogue = dir / "config" / "Vantrelo" / "Vantrelo.ini";
#else
    // Set in this process so that the program started below inherits it.
    ScopedEnvironment user("XDG_CONFIG_HOME", PathText(dir / "config"));
    const std::filesystem::path userCatalogue = dir / "config" / "vantrelo" / "Vantrelo.ini";
#endif
    std::filesystem::create_directory(dir / "bin");
    std::filesystem::create_directories(userCatalogue.parent_path());
    const std::filesystem::path program = dir / "bin" / kProgramName;
    // The program is started from the root of the file system, so a catalogue cannot be picked up
    // by way of the current directory.
    const std::string elsewhere = dir.path().root_path().string();
    // A copy in a folder of the test's own, so that the test decides what lies beside the program.
    std::filesystem::copy_file(VANTRELO_CLI, program);
    WriteText(userCatalogue, "[MINE]\ntype=Audio\n");
    // Each catalogue has one section with a name of its own, so the listing shows which of them
    // was read.
    WriteText(dir / "bin" / "Vantrelo.ini", "[ONLY]\ntype=Video\n");
    ProgramResult run = RunProgram(program.string(), {"--list"}, elsewhere);
    EXPECT_EQ(run.out, "MINE\tAudio\t\tinvalid\tmine\n");
    EXPECT_EQ(run.err, "vantrelo-cli: catalogue read: " + PathText(userCatalogue) + "\n");
    // The catalogues are removed one by one, and each removal must uncover the next place in the
    // order.
    std::filesystem::remove(userCatalogue);
    run = RunProgram(program.string(), {"--list"}, elsewhere);
    EXPECT_EQ(run.out, "ONLY\tVideo\t\tinvalid\tonly\n");
    std::filesystem::remove(dir / "bin" / "Vantrelo.ini");
    // The installed ones are the system's: the failure names the place beside the program
    // only where none is installed.
    run = RunProgram(program.string(), {"--list"}, elsewhere);
    if (run.exitCode == 0) GTEST_SKIP() << "an installed catalogue is there: " << run.err;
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
    // What each message says, in the program's own words for every kind of error the option
    // parser finds.
    const UsageCase cases[] = {
        {{}, "choose the kinds"},
        {{"--kinds"}, "--kinds needs a value"},
        {{"--all", "--catalogue"}, "--catalogue needs a value"},
        {{"--kinds", "bmp,", s, d}, "empty extension"},
        {{"--kinds", "bmp,mid", s, d}, "no kind 'mid'"},
        {{"--video", s, d}, "no kind in the catalogue is selected"},
        {{"--all", s}, "give a SOURCE file and a DESTINATION"},
        {{"--all", s, d, d}, "too many arguments"},
        {{"--all", "--audio", s, d}, "choose one of --kinds, --all, --graphics, --audio, --video"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--all", "--frobnicate=3", s, d}, "unknown option '--frobnicate'"},
        {{"--all", "--report", s, d}, "give a SOURCE file and a DESTINATION"},
        {{"--all", s, d, "--report"}, "--report"},
        // Not the SOURCE taken as the report's file.
        {{"--all", "--report=", s, d}, "--report: no value after '='"},
        {{"--all", "--report", "", s, d}, "--report: needs a file name"},
        {{"--all", "--report", "-", "--dfxml", "-", s, d}, "can't both go to standard output"},
        {{"--kinds", "bmp", "--kinds", "wav", s, d}, "--kinds is given more than once"},
        {{"--all", "--offset", "1", "--offset", "2", s, d}, "--offset is given more than once"},
        {{"--all", "--dry-run=yes", s, d}, "--dry-run takes no value"},
        {{"--all", "--threads", "-1", s, d}, "--threads: takes a number from 0 to 64, not '-1'"},
        {{"--all", "--threads", "65", s, d}, "--threads: takes a number from 0 to 64"},
        {{"--all", "--threads=", s, d}, "--threads: no value after '='"},
        {{"--all", "--threads", "two", s, d}, "--threads: takes a number from 0 to 64"},
        {{"--all", "--per-kind", "--threads", "2", s, d},
         "--per-kind and --threads can't be given together"},
        {{"-q", "-v", "--all", s, d}, "--quiet and --verbose can't be given together"},
        {{"--all", "--offset", "-1", s, d}, "--offset: takes no negative number"},
        {{"--all", "--offset", "4X", s, d}, "--offset: takes a count of bytes"},
        {{"--all", "--offset", "1.5K", s, d}, "--offset: takes a count of bytes"},
        {{"--all", "--offset", "16E", s, d}, "--offset: '16E' is more bytes than a count holds"},
        // Past 2^64 - 1: refused, not cut to the largest count.
        {{"--all", "--length", "99999999999999999999", s, d},
         "--length: '99999999999999999999' is more bytes than a count holds"},
        {{"--all", "--length", "18446744073709551616", s, d}, "more bytes than a count holds"},
        {{"--all", "--offset", "0x10000000000000000", s, d}, "more bytes than a count holds"},
        {{"--all", "--length", "17179869184G", s, d}, "more bytes than a count holds"},
        {{"--all", "--length", "0K", s, d}, "--length: a range of no bytes holds no hit"},
        {{"--all", "--offset", "100", s, d}, "--offset 100 is past the end of SOURCE (100 bytes)"},
        {{"--list", "--all"}, "--list takes no kinds"},
        {{"--all", s, s}, "is not a directory"},
        {{"--all", s, d + "/" + std::string(300, 'x')}, "too long"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.says);
        ProgramResult run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // None of the option parser's own English reaches the user.
        for (const char* theirs : {"required", "Requires", "converted", "excludes", "Value "}) {
            EXPECT_EQ(run.err.find(theirs), std::string::npos) << run.err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_EQ(ReadBytes(source), Bytes(100, 0));
}

std::string Sha256Of(const std::filesystem::path& path) {
    Bytes bytes = ReadBytes(path);
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.HexDigest();
}

// A report is never written over a file the search reads, the destination or the other
// report, however the path reaches it: the search is refused before anything is opened.
TEST_F(CliTest, AReportPathThatNamesAnotherPathIsRefusedAndNothingIsWritten) {
    std::filesystem::copy_file(kFixtures / "sample.tar", source);
    const std::string s = source.string();
    const std::string c = catalogue.string();
    const std::string d = destination.string();
    const std::string fresh = (dir / "report.out").string();
#ifndef _WIN32  // links need a privilege on Windows
    std::filesystem::create_symlink(source, dir / "link");
    std::filesystem::create_hard_link(source, dir / "hard");
    std::filesystem::create_symlink(dir / "to-be.out", dir / "dangling");
#endif
    struct Case {
        std::vector<std::string> args;
        std::string says;  // the two paths the message names
    };
    const std::vector<Case> cases = {
        {{"--report", s}, "--report '" + s + "' is the same file as SOURCE '" + s + "'"},
        {{"--report", "./source.bin"}, "--report './source.bin' is the same file as SOURCE"},
        {{"--report", c}, "--report '" + c + "' is the same file as --catalogue '" + c + "'"},
        {{"--dry-run", "--report", s}, "--report '" + s + "' is the same file as SOURCE"},
        {{"--report", d}, "--report '" + d + "' is the same file as DESTINATION '" + d + "'"},
#ifndef _WIN32
        {{"--report", "link"}, "--report 'link' is the same file as SOURCE"},
        {{"--report", "hard"}, "--report 'hard' is the same file as SOURCE"},
#endif
#ifdef VANTRELO_WITH_DFXML
        {{"--dfxml", s}, "--dfxml '" + s + "' is the same file as SOURCE"},
        {{"--dfxml", c, "--dry-run"}, "--dfxml '" + c + "' is the same file as --catalogue"},
        {{"--report", fresh, "--dfxml", "./report.out"},
         "--dfxml './report.out' is the same file as --report '" + fresh + "'"},
#ifndef _WIN32
        {{"--dfxml", "link"}, "--dfxml 'link' is the same file as SOURCE"},
        {{"--report", "dangling", "--dfxml", "to-be.out"},
         "--dfxml 'to-be.out' is the same file as --report 'dangling'"},
#endif
#endif
    };
    const std::string sourceHash = Sha256Of(source);
    const std::string catalogueHash = Sha256Of(catalogue);
    const std::vector<std::string> before = ListNames(dir.path());
    for (Case run : cases) {
        SCOPED_TRACE(run.says);
        run.args.insert(run.args.end(), {"--kinds", "bmp", s, d});
        ProgramResult result = Cli(run.args, dir.path().string());
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(run.says), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Sha256Of(source), sourceHash);
        EXPECT_EQ(Sha256Of(catalogue), catalogueHash);
        EXPECT_EQ(ListNames(dir.path()), before);
    }
    // The destination refused as a report is refused where it does not exist yet too.
    EXPECT_FALSE(std::filesystem::exists(destination));
    ProgramResult run = Cli({"--report", d, "--kinds", "bmp", s, d});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(destination));
    // A report of its own path is written.
    run = Cli({"--report", fresh, "--kinds", "bmp", s, d}, dir.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(std::filesystem::file_size(fresh), 0u);
}

TEST_F(CliTest, QuietPrintsNothingAndVerboseALinePerFileWritten) {
    const std::string tar = (kFixtures / "sample.tar").string();
    ProgramResult quiet = Cli({"-q", "--kinds", "wav,bmp", tar, destination.string()});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(ListNames(destination).size(), 3u);
    // Errors still say so.
    quiet = Cli({"--quiet", "--all", (dir / "missing").string(), destination.string()});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_NE(quiet.err.find(kCouldNotReadSource), std::string::npos);

    // A line per file as it is written, in the order written, then the closing lines: the
    // per-kind passes write the bitmaps first, the one read in catalogue order per window.
    std::filesystem::remove_all(destination);
    ProgramResult verbose =
        Cli({"--verbose", "--per-kind", "--kinds", "wav,bmp", tar, destination.string()});
    EXPECT_EQ(verbose.exitCode, 0) << verbose.err;
    // Each line has the offset, the kind, the size and the file's name. The offsets follow from
    // the archive's 512-byte blocks: the first file starts after one header block at 512 and ends
    // at 4166, which is padded to 4608, and the next header puts the sound at 5120. That ends at
    // 9164, padded to 9216, so the last bitmap is at 9728.
    const std::string lines =
        "512\tbmp\t3654\tFile0001.bmp\n"
        "9728\tbmp\t174\tFile0002.bmp\n"
        "5120\twav\t4044\tFile0001.wav\n";
    EXPECT_EQ(verbose.out, lines + kReport3);
    // With the report on standard output the lines go to stderr with the closing ones.
    std::filesystem::remove_all(destination);
    verbose =
        Cli({"-v", "--per-kind", "--report", "-", "--kinds", "wav,bmp", tar, destination.string()});
    EXPECT_EQ(verbose.err, lines + kReport3);
    // The report must stay readable by a program, so no line of the verbose output may be mixed
    // into it.
    EXPECT_EQ(verbose.out.find("File0001.bmp\t"), std::string::npos);
}

TEST_F(CliTest, ACatalogueWithMoreSectionsThanTheListHoldsSaysSo) {
    // Each section a kind of its own signature: x<i> finds the byte i at the source's start.
    auto sections = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            // Two hex digits and the NUL. The remainder keeps i within two digits, so x256 has the
            // same signature as x0.
            char byte[3];
            std::snprintf(byte, sizeof byte, "%02X", i % 256);
            text += "[x" + std::to_string(i) + "]\nheader_0=" + byte + "\nsizeoffset=--\n";
        }
        return text;
    };
    // The first byte is decimal 55, which is the 37 that x55 has as its header.
    WriteBytes(source, Lay(100, {{0, {55, 1, 2, 3}}}));
    // 56 sections, more than the list once held, are all there.
    WriteText(catalogue, sections(56));
    ProgramResult run = Cli({"--kinds", "x55", source.string(), destination.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ListNames(destination), std::vector<std::string>{"File0001.x55"});
    run = Cli({"--list"});
    // The listing has one line for each section, so counting line ends counts the sections.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 56);

    // Past the list's room: a warning with how many were kept and the first one left out,
    // for a search and for --list alike.
    const int capacity = 256;
    // 260 sections: x0 to x255 are kept, x256 is the first without a place, and 4 are missing in
    // all.
    WriteText(catalogue, sections(capacity + 4));
    const std::string warning = "vantrelo-cli: warning: '" + PathText(catalogue) +
                                "' has more sections than the list holds: 256 kept, 4 left out "
                                "from [x256] on\n";
    run = Cli({"--list"});
    EXPECT_EQ(run.exitCode, 0);
    // Only the beginning is compared, because --list goes on to write which catalogue it read.
    EXPECT_EQ(run.err.substr(0, warning.size()), warning);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), capacity);
    // x257 is in the file but not in the list, so asking for it is the same mistake as naming an
    // unknown kind. The warning comes first and tells why it is unknown.
    run = Cli({"--kinds", "x257", source.string(), destination.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.substr(0, warning.size()), warning);
    EXPECT_NE(run.err.find("no kind 'x257'"), std::string::npos) << run.err;
}

// Bitmaps at 100, 1000 (3,000 bytes, running past the ranges below) and 5000.
class RangeTest : public CliTest {
  protected:
    void SetUp() override {
        // The base class sets the paths and copies the shipped catalogue, so it has to run before
        // that copy is overwritten below.
        CliTest::SetUp();
        WriteText(catalogue, "[BMP]\ntype=Graphics\nheader_0=42\nheader_1=4D\nsizeoffset=2\n");
        // Builds a bitmap of size bytes: the two letters, its own length at offset 2 where the
        // catalogue's sizeoffset looks for it, and filler for the rest. A different filler for
        // each one shows which bitmap a written file came from.
        auto hit = [](std::uint32_t size, std::uint8_t filler) {
            Bytes bytes = Concat({{0x42, 0x4D}, LittleEndian32(size)});
            bytes.resize(size, filler);
            return bytes;
        };
        sourceBytes = Lay(8000, {{100, hit(50, 1)}, {1000, hit(3000, 2)}, {5000, hit(50, 3)}});
        WriteBytes(source, sourceBytes);
    }
    Bytes sourceBytes;
};

TEST_F(RangeTest, TheRangeIsTakenInBytesOrWithKMOrGAndReported) {
    ProgramResult run = Cli({"--dry-run", "--report", "-", "--offset", "1K", "--length", "2k",
                             "--kinds", "bmp", source.string(), destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json search = nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
    EXPECT_EQ(search["range_offset"], 1024);
    EXPECT_EQ(search["range_length"], 2048);
    // Without a range the search line has none.
    run = Cli(
        {"--dry-run", "--report", "-", "--kinds", "bmp", source.string(), destination.string()});
    const nlohmann::json whole = nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
    EXPECT_EQ(whole["range_offset"], nullptr);
    EXPECT_EQ(whole["range_length"], nullptr);
}

TEST_F(RangeTest, ARangeFindsOnlyTheHitsThatStartInItNumberedAsAlone) {
    struct Case {
        const char* offset;
        const char* length;                  // null: to the end of the source
        std::vector<std::uint64_t> offsets;  // of the files written, File0001 on
    };
    // A range holds the bytes from offset up to, but not including, offset + length. 900 + 101
    // ends with byte 1000, where a bitmap starts, so it is found; 0 + 1000 ends with byte 999 and
    // misses it. A range from 5001 starts inside the last bitmap, past its signature, and finds
    // nothing.
    const Case cases[] = {
        {"1000", "2000", {1000}},
        {"900", "101", {1000}},  // the range's last byte is the hit's first
        {"0", "1000", {100}},    // and here the byte after it
        {"101", nullptr, {1000, 5000}},
        {"5001", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offset) + "+" + (c.length != nullptr ? c.length : "rest"));
        std::filesystem::remove_all(destination);
        std::vector<std::string> args = {"--offset", c.offset};
        // Without --length the range runs to the end of the source, so the option is left out and
        // not passed empty.
        if (c.length != nullptr) args.insert(args.end(), {"--length", c.length});
        args.insert(args.end(), {"--kinds", "bmp", source.string(), destination.string()});
        ProgramResult run = Cli(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "Operation finished.\nFound: " + std::to_string(c.offsets.size()) +
                               " file(s).\n");
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            char name[32];
            // The numbers count the files written, not the hits in the whole source: a range that
            // skips the first bitmap still starts with File0001.
            std::snprintf(name, sizeof name, "File%04zu.bmp", i + 1);
            names.push_back(name);
            // Sized as usual: the hit at 1000 whole, past the range's end.
            const Bytes file = ReadBytes(destination / name);
            // The bitmap at 1000 ends at 4000, beyond the range of 1000 + 2000. The range limits
            // where a hit may start, not how far its file reaches.
            const std::size_t size = c.offsets[i] == 1000 ? 3000 : 50;
            ASSERT_EQ(file.size(), size);
            EXPECT_TRUE(std::equal(file.begin(), file.end(),
                                   sourceBytes.begin() + static_cast<long>(c.offsets[i])));
        }
        EXPECT_EQ(ListNames(destination), names);
    }
}

// --unallocated where it cannot be met: a source of no file system known here, or a build
// that reads none (Windows, where Debian has no libtsk). Exit 1 with the reason, nothing
// created: not the destination, not the report.
TEST_F(CliTest, FreeSpaceOnlyThatCannotBeMetIsRefusedAndCreatesNothing) {
    const ProgramResult run =
        Cli({"--unallocated", "--all", "--report", (dir / "r.jsonl").string(),
             (kFixtures / "sample.tar").string(), destination.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(CanReadFileSystems() ? "no file system known here"
                                                : "--unallocated needs the Linux build"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_FALSE(std::filesystem::exists(dir / "r.jsonl"));
}

TEST_F(CliTest, NoArgumentsAtAllPrintTheUsage) {
    // Started directly, because Cli would add --catalogue and the command line would no longer be
    // empty.
    ProgramResult run = RunProgram(VANTRELO_CLI, {});
    EXPECT_EQ(run.exitCode, 2);
    // rfind with position 0 can match only at the very start, so this checks that the text begins
    // with the usage line.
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
    std::vector<std::pair<std::string, std::string>> cases = {
        {(kFixtures / "picture.bmp").string(), "it holds binary data"},
        {(dir / "notes.txt").string(), "it has no [section] lines"},
        {dir.path().string(), "it is a directory"},
        {(dir / "big.ini").string(),
         "it is 2097175 bytes, more than the 1 MiB a catalogue may be: the value of [K1] name "
         "alone holds 1048554 characters and more"},
    };
#ifndef _WIN32
    // Neither may hold the program: said at once, without a read.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    cases.push_back({(dir / "pipe").string(), "it is a named pipe"});
    cases.push_back({"/dev/zero", "it is a device"});
#endif
    WriteText(dir / "notes.txt", "header_0=42\nsome words\n");
    WriteText(dir / "big.ini", "[K1]\nheader_0=42\nname=" + std::string(2 << 20, 'x') + "\n");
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

// Values not read as written are named on stderr when the catalogue is read, for a search
// as for --list, and the search reads them as it always did.
TEST_F(CliTest, CatalogueValuesNotReadAsWrittenAreNamedOnStderr) {
    WriteText(catalogue, "[BMP]\nheader_0=42\nheader_1=4D\nsizeoffset=123\n"
                         "[WAV]\nheader_0=ZZ\nsizeoffset=-5\n");
    const std::string warnings =
        "vantrelo-cli: warning: '" + catalogue.string() +
        "': [BMP] sizeoffset=123 is read as 12: the field holds two digits\n"
        "vantrelo-cli: warning: '" + catalogue.string() +
        "': [WAV] header_0=ZZ is read as the byte 00: it is no hexadecimal byte (00 to FF)\n"
        "vantrelo-cli: warning: '" + catalogue.string() +
        "': [WAV] sizeoffset=-5 is read as 4294967291: a distance below 0 wraps around\n";
    ProgramResult list = Cli({"--list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.err, warnings + "vantrelo-cli: catalogue read: " + PathText(catalogue) + "\n");
    EXPECT_NE(list.out.find("BMP\t\t\tsize field at 12\tbmp\n"), std::string::npos);
    // The size field at 12 of a hit: 20 bytes written.
    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, Bytes(10, 0), LittleEndian32(20)})}}));
    ProgramResult run = Cli({"-q", "--kinds", "bmp", source.string(), destination.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, warnings);
    EXPECT_EQ(ReadBytes(destination / "File0001.bmp").size(), 20u);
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
    std::string message;
    // The command line's own line after the message, with the path and the reason; empty
    // when the message says it all.
    std::string explanation;
};

TEST_F(CliTest, EveryEngineFailureIsReportedOnStderrWithExitOne) {
    const std::string bmp = "[BMP]\ntype=Graphics\nheader_0=42\nheader_1=4D\nsizeoffset=2\n";
    const FailureCase cases[] = {
        {"invalid kind", bmp + "[ANY]\ntype=Other\n", true, kInvalidFormatDefinition,
         "vantrelo-cli: the kind [ANY] in '" + catalogue.string() +
             "' has no fixed signature byte (header_0 to header_9 are all wildcards or "
             "missing)\n"},
        {"no source", bmp, false, kCouldNotReadSource,
         "vantrelo-cli: cannot read '" + source.string() + "': No such file or directory\n"},
        {"a separator in the extension", "[A/B]\nheader_0=42\n", true,
         "The extension 'A/B' can't be used in a file name.", ""},
#ifdef _WIN32
        {"a backslash in the extension", "[..\\B]\nheader_0=42\n", true,
         "The extension '..\\B' can't be used in a file name.", ""},
        {"a stream name in the extension", "[A:B]\nheader_0=42\n", true,
         "The extension 'A:B' can't be used in a file name.", ""},
#endif
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(destination);
        std::filesystem::create_directory(destination);
        std::filesystem::remove(source);
        if (c.sourceExists) WriteBytes(source, Lay(100, {{10, {0x42, 0x4D, 8, 0, 0, 0}}}));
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
    // With an error code the walk is simply empty when the process's folder cannot be opened,
    // where the other form would throw. The caller then just asks again.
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
    // Growing the file adds a hole that reads as zeros, so the bitmap at offset 0 stays the only
    // hit and little disk space is used.
    ASSERT_TRUE(ResizeFile(source, 1ULL << 40));
    WriteText(catalogue,
              "[BMP]\ntype=Graphics\nheader_0=42\nheader_1=4D\nsizeoffset=2\n"
              "[WAV]\ntype=Audio\nheader_0=52\nsizeoffset=4\n");
    ProgramResult run = RunProgram(
        VANTRELO_CLI,
        {"--catalogue", catalogue.string(), "--all", source.string(), destination.string()}, {},
        [&](pid_t child) {
            // Waits up to 2,000 times 5 ms, about 10 seconds, until the source is open. A signal
            // sent before the program has installed its handler would end it by default, without
            // the closing report.
            for (int i = 0; i < 2000 && !HasOpen(child, source); ++i) {
                usleep(5000);
            }
            kill(child, SIGINT);
        });
    // 128 + 2, the number of SIGINT, as shells report a program ended by that signal.
    EXPECT_EQ(run.exitCode, 130);
    // The stopped search still counts the file it had finished, and that file is kept whole.
    EXPECT_EQ(run.out, "Stopped.\nFound: 1 file(s).\n");
    EXPECT_EQ(ReadBytes(destination / "File0001.bmp"), hit);
    EXPECT_EQ(ListNames(destination).size(), 1u);
}

#else
// A console of the test's own, which the program shares and which carries the events.
bool GiveThisProcessAConsole() {
    // A console with a window is used as it is. AllocConsole fails for a process that already has
    // a console, so the one without a window has to be given up before the second try.
    if (GetConsoleWindow() != nullptr || AllocConsole()) return true;
    // Wine gives a program started from a terminal a console without a window, through
    // which no control event goes: a console of its own does carry them.
    FreeConsole();
    return AllocConsole() != 0;
}

BOOL WINAPI LetTheProgramHaveIt(DWORD) {
    // TRUE says that the event has been dealt with, so the default handler, which would end the
    // test process, is not called.
    return TRUE;
}

// Ctrl-Break, or where the console carries none (Wine) Ctrl-C, twice, sent to every process
// of the console: the test's own handler keeps the test running, the program's takes the
// first as Cancel, and the second changes nothing.
TEST_F(CliTest, CtrlBreakStopsLikeCancelAndStillReports) {
    std::filesystem::create_directory(destination);
    Bytes hit = {0x42, 0x4D, 8, 0, 0, 0, 1, 2};
    WriteBytes(source, Lay(64, {{0, hit}}));
    ASSERT_TRUE(ResizeFile(source, 1ULL << 40));
    WriteText(catalogue,
              "[BMP]\ntype=Graphics\nheader_0=42\nheader_1=4D\nsizeoffset=2\n"
              "[WAV]\ntype=Audio\nheader_0=52\nsizeoffset=4\n");
    ASSERT_TRUE(GiveThisProcessAConsole()) << "no console could be had: " << GetLastError();
    // Installed before the program is started and removed after it has ended, because the events
    // reach this process too.
    ASSERT_TRUE(SetConsoleCtrlHandler(LetTheProgramHaveIt, TRUE));
    const std::filesystem::path report = dir / "report.jsonl";
    int sent = 0;
    ProgramResult run = RunProgram(
        VANTRELO_CLI,
        {"--catalogue", catalogue.string(), "--report", report.string(), "--all", source.string(),
         destination.string()},
        {},
        [&](ProgramId) {
            // The hit at offset 0 is written as soon as the search has started.
            for (int i = 0; i < 2000 && !std::filesystem::exists(destination / "File0001.bmp");
                 ++i) {
                Sleep(5);
            }
            Sleep(100);
            for (int i = 0; i < 2; ++i) {
                // Group 0 addresses every process on this console. Ctrl-C is tried only when
                // Ctrl-Break could not be sent, so each round sends one event at most.
                if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) ||
                    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
                    ++sent;
                }
            }
        },
        false);
    SetConsoleCtrlHandler(LetTheProgramHaveIt, FALSE);
    // Without both events the checks below would say nothing about stopping, so this comes first.
    ASSERT_EQ(sent, 2) << "the console sent no control event";
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_EQ(run.out, "Stopped.\nFound: 1 file(s).\n");
    EXPECT_EQ(ReadBytes(destination / "File0001.bmp"), hit);
    EXPECT_EQ(ListNames(destination).size(), 1u);
    const Bytes lines = ReadBytes(report);
    const std::string text(lines.begin(), lines.end());
    ASSERT_FALSE(text.empty());
    // The text ends with a line end. The search starts just before that one, finds the end of the
    // line before it, and so gives the start of the last record.
    const std::size_t last = text.rfind('\n', text.size() - 2);
    const nlohmann::json outcome = nlohmann::json::parse(text.substr(last + 1));
    // The record of the outcome is written even though the search was cut short, and it is the
    // last one in the report.
    EXPECT_EQ(outcome["outcome"], "stopped") << text;
    EXPECT_EQ(outcome["files_written"], 1);
}

// Closing the console: the system ends the program once the handler returns, so the
// handler holds it until the records are written; the exit status is as for SIGHUP.
TEST(ConsoleControlTest, ClosingTheConsoleStopsAndWaitsForTheRecords) {
    InstallStopHandlers();
    // The flag is global to the process, so it is cleared here and again at the end to keep this
    // test from affecting others.
    g_stopRequested = 0;
    std::atomic<bool> returned{false};
    // The handler is expected to block, so it gets a thread of its own, as the system would give
    // it.
    std::thread handler([&] {
        EXPECT_TRUE(HandleConsoleControl(CTRL_CLOSE_EVENT));
        returned = true;
    });
    // The request must be visible while the handler is still waiting; the search could not react
    // to it otherwise.
    for (int i = 0; i < 2000 && g_stopRequested == 0; ++i) Sleep(5);
    EXPECT_EQ(g_stopRequested, 1);
    // 128 + 1, the number of SIGHUP.
    EXPECT_EQ(StopExitStatus(), 129);
    // Gives a handler that does not wait enough time to return, which the next check would notice.
    Sleep(200);
    EXPECT_FALSE(returned);
    // A later Ctrl-C keeps the first request's status and does not wait.
    EXPECT_TRUE(HandleConsoleControl(CTRL_C_EVENT));
    EXPECT_EQ(StopExitStatus(), 129);
    // This releases the handler. Without it the join below would not come back.
    StopRecordsWritten();
    handler.join();
    EXPECT_TRUE(returned);
    g_stopRequested = 0;
}
#endif

#ifdef _WIN32
// Names outside the ANSI code page reach the program through the wide command line and the
// files through the wide calls; the catalogue's UTF-8 texts come out as UTF-8 on a pipe.
TEST_F(CliTest, NamesOutsideTheAnsiCodePageWorkThroughout) {
    // The folder, the source and the destination each use different scripts, so every path the
    // program handles is put to the test.
    const std::filesystem::path folder =
        dir.path() / std::filesystem::path(u8"\u65E5\u672C-\u0394");
    std::filesystem::create_directory(folder);
    const std::filesystem::path from = folder / std::filesystem::path(u8"\u00E9t\u00E9-\u4E2D.tar");
    const std::filesystem::path to =
        folder / std::filesystem::path(u8"\u0432\u044B\u0445\u043E\u0434");
    std::filesystem::copy_file(kFixtures / "sample.tar", from);
    // The paths are passed as the text PathText makes of them, since a conversion to the ANSI code
    // page could lose characters.
    ProgramResult run = Cli({"--kinds", "bmp,wav", PathText(from), PathText(to)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kReport3);
    EXPECT_EQ(ReadBytes(to / "File0001.wav"), ReadBytes(kFixtures / "tone.wav"));

    WriteText(catalogue, "[BMP]\ntype=Graphics\nname=Bitmap \xC2\xB7 \xE6\x97\xA5\nheader_0=42\n");
    run = Cli({"--list"});
    // The bytes of the name must come back exactly as the catalogue has them, with no conversion
    // on the way to the pipe.
    EXPECT_EQ(run.out, "BMP\tGraphics\tBitmap \xC2\xB7 \xE6\x97\xA5\trest of source\tbmp\n");
}
#endif

#ifndef _WIN32
TEST_F(CliTest, ATerminalShowsTheKindAndAProgressBar) {
    WriteBytes(source, Lay(300000, {{10, ReadBytes(kFixtures / "tiny.bmp")}}));
    int terminal = -1;
    // The child's standard streams are all connected to the new terminal, so the program finds a
    // terminal on stderr and draws its progress.
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(VANTRELO_CLI, VANTRELO_CLI, "--catalogue", catalogue.c_str(), "--kinds", "bmp",
              source.c_str(), destination.c_str(), static_cast<char*>(nullptr));
        // Reached only when the program could not be started. _exit leaves without running the
        // test program's own clean-up a second time in the child, and 127 then fails the status
        // check below.
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    ssize_t got = 0;
    // Read to the end before waiting for the child, which could otherwise block on a full terminal
    // buffer. When the child closes its side, Linux reports an error here instead of an end of
    // file, and both end the loop.
    while ((got = read(terminal, buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // With a single kind chosen the line names that kind; everything the terminal received is
    // searched, because each redraw adds to it.
    EXPECT_NE(seen.find("Searching *.BMP files..."), std::string::npos) << seen;
    EXPECT_NE(seen.find("%"), std::string::npos);
    EXPECT_NE(seen.find(" 65%"), std::string::npos);  // the third of five windows
    EXPECT_NE(seen.find("Found: 1 file(s)."), std::string::npos);
}

#endif

}  // namespace
}  // namespace vantrelo::testing
