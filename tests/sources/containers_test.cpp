// Disk images in the containers users hold, made by the real tools (ewfacquirestream,
// affconvert, qemu-img, split) from one raw image of real media files: each is searched to
// the same files at the same offsets as the raw image, and a container that is incomplete
// or leans on another file says why and writes nothing; the free space of the file system
// a container holds is read through its disk.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/sources/source_images.h"

namespace vantrelo::testing {
namespace {

// The raw image and its listing, made once for all the tests here.
class ContainerTest : public ::testing::Test {
  protected:
    // GoogleTest runs this once, before the suite's first test. The steps depend on their order:
    // the directory, then the path in it, then the image, and last the listing that the
    // containers' listings are compared with. The pointers are static because GoogleTest makes a
    // new fixture object for each test.
    static void SetUpTestSuite() {
        shared = new TempDir;
        raw = new std::filesystem::path(*shared / "disk.raw");
        WriteBytes(*raw, DiskOfMedia());
        rawListing = new ProgramResult(Listing(*raw));
    }
    static void TearDownTestSuite() {
        delete rawListing;
        delete raw;
        delete shared;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so a broken raw listing is
        // reported as such and not as a difference in some container.
        ASSERT_EQ(rawListing->exitCode, 0) << rawListing->err;
        // Enough files that a wrong offset anywhere shows.
        ASSERT_GT(std::count(rawListing->out.begin(), rawListing->out.end(), '\n'), 30);
    }
    // Runs command (with RAW and the working directory the test's own); false with the
    // reason the test is skipped when its tool is missing.
    bool Make(const std::string& tool, const std::string& command) {
        // Make also gives false when the tool is there but the command fails. By then the EXPECT
        // below has recorded a failure, so a caller that goes on to GTEST_SKIP still ends as
        // failed, not as skipped.
        if (!Have(tool)) return false;
        // RAW is a variable of this one shell, which expands "$RAW" in the command. The quotes on
        // both sides keep a path with blanks in one word. The tool runs in the test's own
        // directory, so the bare names in a command land there.
        const ProgramResult made = Shell("RAW='" + raw->string() + "'; " + command, dir.path());
        EXPECT_EQ(made.exitCode, 0) << command << ": " << made.err << made.out;
        return made.exitCode == 0;
    }
    // The search line of a dry run's report.
    nlohmann::json SearchLine(const std::filesystem::path& source,
                              std::vector<std::string> more = {}) {
        // The report goes to the test's own directory wherever the source lies, and a second call
        // in one test uses the same file again. The options have to be in more before Listing
        // runs, as it puts the source and output paths after them.
        more.insert(more.end(), {"--report", (dir / "report.jsonl").string()});
        const ProgramResult run = Listing(source, more);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::ifstream in(dir / "report.jsonl");
        std::string first;
        std::getline(in, first);
        // With exceptions turned off, a line that is not JSON, or an empty one, comes back as a
        // discarded value.
        return nlohmann::json::parse(first, nullptr, false);
    }

    static TempDir* shared;
    static std::filesystem::path* raw;
    static ProgramResult* rawListing;
    // Made anew for each test, unlike the static members above, so files left by one test are not
    // seen by the next.
    TempDir dir;
};

TempDir* ContainerTest::shared = nullptr;
std::filesystem::path* ContainerTest::raw = nullptr;
ProgramResult* ContainerTest::rawListing = nullptr;

// One way to make a container. The strings are the whole recipe: a new format is tested by adding
// a row to the table below.
struct Container {
    const char* name;
    const char* tool;
    const char* command;  // makes it from $RAW in the working directory
    const char* given;    // the file given to the search
    const char* format;   // as the report names it
};

// The E01 row has to stay first: another test takes its command as kContainers[0] and expects its
// case number and examiner. A command may leave nothing in its directory but the container's own
// files, since their number is compared with the pieces in the report; a flat VMDK leaves two,
// descriptor and data. force_size keeps qemu-img from rounding a VHD to a disk geometry, which
// would make its size differ from the raw image's.
const Container kContainers[] = {
    {"E01 in four segments", "ewfacquirestream",
     "ewfacquirestream -q -c fast -S 1MiB -C 'Case 7' -e 'R. Examiner' -t disk < \"$RAW\"",
     "disk.E01", "ewf"},
    {"AFF", "affconvert", "affconvert -o disk.aff \"$RAW\" >/dev/null", "disk.aff", "aff"},
    {"VMDK, sparse", "qemu-img", "qemu-img convert -f raw -O vmdk \"$RAW\" disk.vmdk", "disk.vmdk",
     "vmdk"},
    {"VMDK, flat", "qemu-img",
     "qemu-img convert -f raw -O vmdk -o subformat=monolithicFlat \"$RAW\" disk.vmdk", "disk.vmdk",
     "vmdk"},
    {"VMDK, stream-optimized", "qemu-img",
     "qemu-img convert -f raw -O vmdk -o subformat=streamOptimized \"$RAW\" disk.vmdk", "disk.vmdk",
     "vmdk"},
    {"VHD, fixed", "qemu-img",
     "qemu-img convert -f raw -O vpc -o subformat=fixed,force_size=on \"$RAW\" disk.vhd",
     "disk.vhd", "vhd"},
    {"VHD, dynamic", "qemu-img",
     "qemu-img convert -f raw -O vpc -o force_size=on \"$RAW\" disk.vhd", "disk.vhd", "vhd"},
    {"VHDX", "qemu-img", "qemu-img convert -f raw -O vhdx \"$RAW\" disk.vhdx", "disk.vhdx", "vhdx"},
    {"qcow2", "qemu-img", "qemu-img convert -f raw -O qcow2 \"$RAW\" disk.qcow2", "disk.qcow2",
     "qcow2"},
    {"qcow2, compressed", "qemu-img", "qemu-img convert -c -f raw -O qcow2 \"$RAW\" disk.qcow2",
     "disk.qcow2", "qcow2"},
    {"split raw, .001", "split", "split -b 1M -d -a 3 --numeric-suffixes=1 \"$RAW\" disk.",
     "disk.001", "split"},
    {"split raw, .000", "split", "split -b 1M -d -a 3 \"$RAW\" disk.", "disk.000", "split"},
    {"split raw, .aa", "split", "split -b 1M \"$RAW\" disk.", "disk.aa", "split"},
};

TEST_F(ContainerTest, EachContainerIsSearchedToTheFilesAndOffsetsOfItsRawImage) {
    for (const Container& container : kContainers) {
        SCOPED_TRACE(container.name);
        // A directory for each container, so the count of files below takes in this one's alone.
        TempDir made;
        if (!Have(container.tool)) {
            // GTEST_SKIP would leave the whole test at the first missing tool. A printed line and
            // continue let the other containers still be tested.
            std::cout << "[ SKIPPED  ] " << container.name << ": " << container.tool
                      << " is not installed\n";
            continue;
        }
        const ProgramResult make =
            Shell("RAW='" + raw->string() + "'; " + container.command, made.path());
        ASSERT_EQ(make.exitCode, 0) << make.err;
        // Counted before the report is written to the same directory, or report.jsonl would be
        // counted as a piece.
        const std::size_t files = ListNames(made.path()).size();
        const ProgramResult listed = Listing(made / container.given);
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_EQ(listed.err, "");
        // The whole output is compared, closing lines included, so a hit that is lost, added,
        // moved or of another size shows here.
        EXPECT_EQ(listed.out, rawListing->out);
        // The report names the format and every file read.
        Listing(made / container.given, {"--report", (made / "report.jsonl").string()});
        std::ifstream in(made / "report.jsonl");
        std::string first;
        std::getline(in, first);
        const nlohmann::json search = nlohmann::json::parse(first, nullptr, false);
        // value() with a default turns a missing key into a plain mismatch in place of an
        // exception. In the size check, 0ull also sets the type the number is read as; a bare 0
        // would read it as an int.
        EXPECT_EQ(search.value("source_format", ""), container.format);
        EXPECT_EQ(search.value("source_pieces", nlohmann::json::array()).size(), files);
        EXPECT_EQ(search.value("source_size", 0ull), std::filesystem::file_size(*raw));
    }
}

TEST_F(ContainerTest, AnE01GivesTheRawImagesFilesByteForByteAndWhatItSaysOfItself) {
    if (!Make("ewfacquirestream", kContainers[0].command)) GTEST_SKIP() << "no ewfacquirestream";
    // Both runs write real files, into two directories beside each other. The hits are compared as
    // printed first, then the names, then the bytes.
    const ProgramResult fromRaw = Cli({"--all", raw->string(), (dir / "raw-out").string()});
    const ProgramResult fromE01 = Cli({"--all", "--report", (dir / "report.jsonl").string(),
                                       (dir / "disk.E01").string(), (dir / "e01-out").string()});
    ASSERT_EQ(fromE01.exitCode, 0) << fromE01.err;
    EXPECT_EQ(fromE01.out, fromRaw.out);
    const std::vector<std::string> names = ListNames(dir / "raw-out");
    // Fatal, because the loop below opens each name in both directories.
    ASSERT_EQ(ListNames(dir / "e01-out"), names);
    for (const std::string& name : names) {
        EXPECT_EQ(ReadBytes(dir / "e01-out" / name), ReadBytes(dir / "raw-out" / name)) << name;
    }
    std::ifstream in(dir / "report.jsonl");
    std::string first;
    std::getline(in, first);
    const nlohmann::json search = nlohmann::json::parse(first);
    EXPECT_EQ(search["source"], (dir / "disk.E01").string());
    nlohmann::json segments = nlohmann::json::array();
    // The report and both output directories lie here too, so the prefix picks out the segments.
    // JSON arrays are equal only in the same order, so the report has to give the segments in the
    // order ListNames does.
    for (const std::string& name : ListNames(dir.path())) {
        if (name.rfind("disk.E", 0) == 0) segments.push_back((dir / name).string());
    }
    // With a single segment the comparison below would say nothing about how segments are
    // followed.
    EXPECT_GT(segments.size(), 1u);
    EXPECT_EQ(search["source_pieces"], segments);
    const nlohmann::json& details = search["source_details"];
    EXPECT_EQ(details["case_number"], "Case 7");
    EXPECT_EQ(details["examiner"], "R. Examiner");
    // The time differs from run to run, so its length is checked and not its value.
    EXPECT_EQ(details["acquired"].get<std::string>().size(), 19u);  // 2027-01-05T10:20:30
    const ProgramResult sum = Shell("md5sum < '" + raw->string() + "'");
    // md5sum prints 32 hex digits and then a name. The sum kept in the E01 is that of the disk's
    // bytes, not of the segment files, so it has to equal the raw image's.
    EXPECT_EQ(details["md5"], sum.out.substr(0, 32));
}

TEST_F(ContainerTest, AMissingOrCutSegmentIsNamedAndNothingIsWritten) {
    // Uncompressed, in five segments.
    if (!Make("ewfacquirestream", "ewfacquirestream -q -c none -S 1MiB -t disk < \"$RAW\"")) {
        GTEST_SKIP() << "no ewfacquirestream";
    }
    // The faults below name segments up to E05, and removing the last one is a case of its own: no
    // later segment is there to show the gap.
    ASSERT_TRUE(std::filesystem::exists(dir / "disk.E05"));
    // A fault is a shell command run in a copy of the whole image, with the beginning of the
    // reason expected for it. In the last row the file named E02 holds the data of E03, so the
    // number inside it, 3, goes against its name.
    struct Fault {
        const char* name;
        const char* command;
        const char* said;
    };
    const Fault faults[] = {
        {"missing", "rm disk.E03", "segment disk.E03 is missing"},
        {"the last missing", "rm disk.E05", "segment disk.E05 is missing"},
        {"cut short", "truncate -s 600000 disk.E02", "segment disk.E02 is cut short"},
        {"from another image", "cp disk.E03 disk.E02", "segment disk.E02 holds segment 3"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        TempDir copy;
        // The faults are done to a fresh copy, so the segments in dir stay whole for the next one.
        // The cd comes before the fault's command, which uses bare names.
        ASSERT_EQ(Shell("cp disk.E0* '" + copy.path().string() + "' && cd '" +
                            copy.path().string() + "' && " + fault.command,
                        dir.path())
                      .exitCode,
                  0);
        const ProgramResult run =
            Cli({"--all", (copy / "disk.E01").string(), (copy / "out").string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        // rfind with position 0 matches at the very start or not at all, so the message has to
        // begin with this text while more may follow.
        EXPECT_EQ(run.err.rfind("Couldn't read file to scan.\nvantrelo-cli: cannot read '" +
                                    (copy / "disk.E01").string() + "': " + fault.said,
                                0),
                  0u)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(copy / "out"));
    }
}

TEST_F(ContainerTest, ADamagedChunkReadsAsZerosAndIsToldWithItsLogicalRange) {
    // Uncompressed, so that bytes of the first segment's data can be spoilt where they lie.
    if (!Make("ewfacquirestream",
              "ewfacquirestream -q -c none -S 1MiB -t disk < \"$RAW\" && "
              "printf 'spoilt chunk' | dd of=disk.E01 bs=1 seek=400000 conv=notrunc 2>/dev/null")) {
        GTEST_SKIP() << "no ewfacquirestream";
    }
    // The twelve spoilt bytes were written at 400000 of the file, which is 6784 past 393216, the
    // start of the chunk numbered 12 (12 * 32768). What stands before the data in the segment file
    // shifts them back by less than that, so they fall in this chunk.
    const ProgramResult run = Cli({"--all", "--report", (dir / "report.jsonl").string(),
                                   (dir / "disk.E01").string(), (dir / "out").string()});
    // Damage inside the data is a warning and the run still succeeds, unlike a missing segment,
    // which ends it with 1.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // One chunk of 64 sectors, where the spoilt bytes lie among the disk's bytes.
    EXPECT_NE(run.err.find("warning: 32768 bytes of the source could not be read and were read "
                           "as zeros: bytes 393216 to 425983"),
              std::string::npos)
        << run.err;
    std::ifstream in(dir / "report.jsonl");
    std::string line;
    // Each line replaces the one before, so the report's last line is what remains.
    nlohmann::json outcome;
    while (std::getline(in, line)) outcome = nlohmann::json::parse(line);
    // The same chunk as in the warning, here as offset and length: 393216 + 32768 - 1 is the
    // 425983 named there.
    EXPECT_EQ(outcome["read_errors"],
              nlohmann::json::parse(R"([{"offset": 393216, "length": 32768}])"));
}

TEST_F(ContainerTest, ADiskThatLeansOnAnotherIsRefusedWithWhy) {
    if (!Have("qemu-img")) GTEST_SKIP() << "no qemu-img";
    // The base disks stay beside the disks that lean on them, so the refusal comes from what the
    // header names and not from a file that cannot be found.
    ASSERT_TRUE(Make("qemu-img",
                     "qemu-img convert -f raw -O qcow2 \"$RAW\" base.qcow2 && "
                     "qemu-img create -q -f qcow2 -b base.qcow2 -F qcow2 over.qcow2 && "
                     "qemu-img convert -f raw -O vmdk \"$RAW\" base.vmdk && "
                     "qemu-img create -q -f vmdk -b base.vmdk -F vmdk delta.vmdk"));
    const struct {
        const char* given;
        const char* said;
    } leaning[] = {
        {"over.qcow2", "the qcow2 header names a backing file ('base.qcow2'): not supported"},
        {"delta.vmdk", "the VMDK names a parent disk ('base.vmdk'): not supported"},
    };
    for (const auto& disk : leaning) {
        SCOPED_TRACE(disk.given);
        const ProgramResult run =
            Cli({"--all", (dir / disk.given).string(), (dir / "out").string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(disk.said), std::string::npos) << run.err;
        // Both disks are given the same output directory, which has to be absent after each run.
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
}

TEST_F(ContainerTest, AFormatGivenOnTheCommandLineIsHeld) {
    if (!Make("qemu-img", "qemu-img convert -f raw -O qcow2 \"$RAW\" disk.qcow2")) {
        GTEST_SKIP() << "no qemu-img";
    }
    // As raw: the container's own bytes, at the container's offsets.
    const nlohmann::json asRaw = SearchLine(dir / "disk.qcow2", {"--source-format", "raw"});
    EXPECT_EQ(asRaw["source_format"], "raw");
    EXPECT_EQ(asRaw["source_size"], std::filesystem::file_size(dir / "disk.qcow2"));
    // Upper case is taken, and the report still gives the name in lower case.
    const nlohmann::json asQcow = SearchLine(dir / "disk.qcow2", {"--source-format", "QCOW2"});
    EXPECT_EQ(asQcow["source_format"], "qcow2");
    // These are names the option knows, but the file is of none of these formats. That is a source
    // that cannot be read, exit code 1, where the unknown name further down is a wrong command
    // line, exit code 2.
    for (const char* wrong : {"ewf", "vhd", "split", "cd"}) {
        SCOPED_TRACE(wrong);
        const ProgramResult run = Cli({"--all", "--source-format", wrong,
                                       (dir / "disk.qcow2").string(), (dir / "out").string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("vantrelo-cli: cannot read '" + (dir / "disk.qcow2").string()),
                  std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
    const ProgramResult unknown = Cli({"--all", "--source-format", "zip", raw->string(), "out"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("--source-format: 'zip' is none of raw, split, ewf"),
              std::string::npos);
}

TEST_F(ContainerTest, FreeSpaceOnlyReadsTheFileSystemOfTheDiskAContainerHolds) {
    // An ext4 file system with two bitmaps, one of them deleted, in an E01 and a qcow2.
    if (!Have("mkfs.ext4") || !Have("debugfs") || !Have("qemu-img") || !Have("ewfacquirestream")) {
        GTEST_SKIP() << "e2fsprogs, qemu-utils or ewf-tools is not installed";
    }
    // debugfs takes the file's path as a word: a copy beside the image has no blank in it.
    std::filesystem::copy_file(kMediaFixtures / "picture.bmp", dir / "picture.bmp");
    // The blocks of kept.bmp are in use, while those of gone.bmp are free again and still hold the
    // picture. A search of the free space therefore finds one bitmap, and a second hit would mean
    // that blocks in use were searched.
    ASSERT_TRUE(Make("mkfs.ext4",
                     "truncate -s 8M fs.img && mkfs.ext4 -q -F fs.img && "
                     "debugfs -w -R 'write picture.bmp kept.bmp' fs.img && "
                     "debugfs -w -R 'write picture.bmp gone.bmp' fs.img && "
                     "debugfs -w -R 'rm gone.bmp' fs.img && "
                     "ewfacquirestream -q -c fast -t fs < fs.img && "
                     "qemu-img convert -c -f raw -O qcow2 fs.img fs.qcow2"));
    const auto freeSpace = [this](const char* given) {
        return Cli({"--kinds", "bmp", "--dry-run", "--unallocated", (dir / given).string(),
                    (dir / "out").string()});
    };
    // This raw is the listing of the plain image and hides the fixture's path of the same name.
    // Both containers have to give the same output as it.
    const ProgramResult raw = freeSpace("fs.img");
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    ASSERT_EQ(std::count(raw.out.begin(), raw.out.end(), '\n'), 3) << raw.out;  // one file
    for (const char* given : {"fs.E01", "fs.qcow2"}) {
        SCOPED_TRACE(given);
        const ProgramResult run = freeSpace(given);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, raw.out);
    }
}

TEST_F(ContainerTest, ASplitImageWithAPieceMissingSaysWhich) {
    // The whole image is split first and then a piece is taken from the middle. That disk.003 is
    // still there is what tells a gap from an image that simply ends.
    ASSERT_TRUE(Make("split",
                     "split -b 1M -d -a 3 --numeric-suffixes=1 \"$RAW\" disk. && "
                     "rm disk.002"));
    const ProgramResult run = Cli({"--all", (dir / "disk.001").string(), (dir / "out").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("piece disk.002 is missing (disk.003 is there)"), std::string::npos)
        << run.err;
    // A first piece alone is the file it is.
    ASSERT_EQ(Shell("rm disk.003 disk.004", dir.path()).exitCode, 0);
    EXPECT_EQ(SearchLine(dir / "disk.001")["source_format"], "raw");
}

}  // namespace
}  // namespace vantrelo::testing
