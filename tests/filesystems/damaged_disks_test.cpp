// Damaged partition tables and file systems: the command line ends by itself, having
// searched or refused with a message, never by a crash or a hang, with free space only and
// with the reports' placement of each file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "tests/filesystems/disk_images.h"

namespace vantrelo::testing {
namespace {

constexpr std::size_t kMiB = 1 << 20;

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Spray(Bytes& bytes, std::size_t from, std::size_t length, std::uint32_t seed) {
    std::mt19937 random(seed);
    for (std::size_t i = from; i < from + length && i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(random());
    }
}

struct Damage {
    const char* what;
    const char* image;
    std::function<void(Bytes&)> apply;
};

class DamagedDisksTest : public DiskImagesTest {};

TEST_F(DamagedDisksTest, DamagedTablesAndFileSystemsNeverCrashOrHang) {
    // MBR partition entries lie at 446, 16 bytes each: start sector at +8, sectors at +12.
    const Damage damages[] = {
        {"MBR entries past the end, of every size", "mbr.img",
         [](Bytes& b) {
             Put32(b, 446 + 16 + 8, 0xFFFFFF00u);
             Put32(b, 446 + 16 + 12, 0xFFFFFFFFu);
             Put32(b, 446 + 32 + 12, 0xFFFFFFFFu);
         }},
        {"MBR entries overlapping each other", "mbr.img",
         [](Bytes& b) {
             Put32(b, 446 + 16 + 8, 2048 + 100);
             Put32(b, 446 + 32 + 8, 2048);
         }},
        {"an image cut in the middle of its FAT32 partition", "mbr.img",
         [](Bytes& b) { b.resize(20 * kMiB); }},
        {"ext4 group descriptors of all ones", "mbr.img",
         [](Bytes& b) { std::memset(b.data() + kMiB + 2048, 0xFF, 4096); }},
        {"ext4 superblock sprayed", "gpt.img",
         [](Bytes& b) { Spray(b, kMiB + 1024 + 100, 900, 1); }},
        {"FAT32 chains that loop", "mbr.img",
         [](Bytes& b) {
             // The first FAT after 32 reserved sectors: each cluster points at the one before.
             for (std::uint32_t c = 3; c < 16384; ++c)
                 Put32(b, 10 * kMiB + 32 * 512 + 4 * c, c - 1);
             Put32(b, 10 * kMiB + 32 * 512 + 8, 3);
         }},
        {"FAT32 volume without its boot sector's sizes", "fat32.img",
         [](Bytes& b) { std::memset(b.data() + 11, 0, 25); }},
        {"NTFS master file table sprayed", "mbr.img",
         [](Bytes& b) { Spray(b, 45 * kMiB + 4096, 2 * kMiB, 2); }},
        {"GPT header and entries sprayed", "gpt.img", [](Bytes& b) { Spray(b, 512, 16384, 3); }},
        {"GPT entries past the end", "gpt.img",
         [](Bytes& b) {
             // The first entry at LBA 2: its first and last LBA at +32 and +40.
             Put32(b, 1024 + 32, 0xFFFFFF00u);
             Put32(b, 1024 + 40, 0xFFFFFFFFu);
         }},
        {"every partition's start sprayed", "gpt.img",
         [](Bytes& b) {
             for (std::size_t at : {kMiB, 10 * kMiB, 45 * kMiB, 51 * kMiB})
                 Spray(b, at, 256 * 1024, 4);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        Bytes bytes = ReadBytes(Image(damage.image));
        damage.apply(bytes);
        const std::filesystem::path source = dir / "damaged.img";
        WriteBytes(source, bytes);
        for (const char* only : {"--unallocated", "--report"}) {
            SCOPED_TRACE(only);
            std::vector<std::string> args = {"120", VANTRELO_CLI, "--all",
                                             "-q",  "--report",   (dir / "r.jsonl").string()};
            if (std::string(only) == "--unallocated") args.push_back(only);
            args.insert(args.end(), {source.string(), (dir / "out").string()});
            const ProgramResult run = RunProgram("/usr/bin/timeout", args);
            // 0: searched; 1: refused, with a message. Not a signal (128 + n) or the timeout (124).
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << "\n" << run.err;
            if (run.exitCode == 1) EXPECT_FALSE(run.err.empty());
            std::filesystem::remove_all(dir / "out");
        }
    }
}

// An image cut short (a partial copy of a disk) still gives the partitions it holds, though
// its table names one that starts past its end.
TEST_F(DamagedDisksTest, AnImageCutShortGivesThePartitionsItHolds) {
    const Bytes whole = ReadBytes(Image("mbr.img"));
    const Bytes bytes(whole.begin(), whole.begin() + 30 * kMiB);
    const std::filesystem::path source = dir / "cut.img";
    WriteBytes(source, bytes);
    const ProgramResult run = RunProgram(
        VANTRELO_CLI, {"--all", "--unallocated", source.string(), (dir / "out").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<Bytes> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
        written.push_back(ReadBytes(entry.path()));
    }
    std::size_t expected = 0;
    for (const DiskFile& file : FilesOf("mbr.img", false)) {
        // The deleted files of the ext4 partition, which lies whole in the first 10 MiB.
        if (Find(whole, file.bytes) >= 10 * kMiB) continue;
        ++expected;
        EXPECT_NE(std::find(written.begin(), written.end(), file.bytes), written.end())
            << file.path;
    }
    EXPECT_EQ(expected, 3u);
}

}  // namespace
}  // namespace vantrelo::testing
