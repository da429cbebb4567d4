// A disk's layout as libtsk reads it through a FileHandle: the file systems behind each
// table, their free space, and the file that owns a byte; the same through a byte source
// (a container's logical bytes) as through the image file itself.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "core/path_text.h"
#include "filesystems/disk_layout.h"
#include "support/native_path.h"
#include "tests/filesystems/disk_images.h"

namespace vantrelo::testing {
namespace {

// An image held in memory, as a container's reader would present its logical bytes.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                       ReadErrorLog* /*errors*/) override {
        if (offset >= bytes_.size()) return 0;
        const std::size_t delivered =
            std::min<std::size_t>(count, bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, bytes_.data() + offset, delivered);
        return delivered;
    }

  private:
    Bytes bytes_;
};

class DiskLayoutTest : public DiskImagesTest {};

constexpr LayoutOptions kOwners{true};

struct ExpectedSystem {
    std::uint64_t offset;
    const char* type;
};

// Each kept file is allocated space owned by its path, each deleted one free space, and the
// free space read lies in the file systems.
void ExpectPlacements(const DiskLayout& layout, const Bytes& image,
                      const std::vector<DiskFile>& kept, const std::vector<DiskFile>& deleted) {
    const std::vector<ByteRange>& free = layout.FreeSpace();
    ASSERT_FALSE(free.empty());
    const auto inFree = [&](std::uint64_t offset) {
        return std::any_of(free.begin(), free.end(), [&](const ByteRange& range) {
            return offset >= range.offset && offset < range.End();
        });
    };
    for (const DiskFile& file : kept) {
        SCOPED_TRACE(file.path);
        const std::size_t at = Find(image, file.bytes);
        ASSERT_NE(at, std::string::npos);
        const Placement placement = layout.PlacementOf(at);
        EXPECT_EQ(placement.allocation, Allocation::Allocated);
        EXPECT_EQ(placement.owner, file.path);
        EXPECT_FALSE(inFree(at));
    }
    for (const DiskFile& file : deleted) {
        SCOPED_TRACE(file.path);
        const std::size_t at = Find(image, file.bytes);
        ASSERT_NE(at, std::string::npos);
        const Placement placement = layout.PlacementOf(at);
        EXPECT_EQ(placement.allocation, Allocation::Unallocated);
        EXPECT_TRUE(placement.owner.empty());
        EXPECT_TRUE(inFree(at));
        EXPECT_TRUE(inFree(at + file.bytes.size() - 1));
    }
}

TEST_F(DiskLayoutTest, TheFileSystemsBehindMbrAndGptTablesAndWithoutOne) {
    struct Case {
        const char* image;
        std::vector<ExpectedSystem> systems;
        std::size_t warnings;
    };
    const Case cases[] = {
        {"mbr.img", {{1 << 20, "ext4"}, {10 << 20, "fat32"}, {45 << 20, "ntfs"}}, 0},
        // The swap partition holds no file system known here.
        {"gpt.img", {{1 << 20, "ext4"}, {10 << 20, "fat32"}, {51 << 20, "ntfs"}}, 1},
        {"fat32.img", {{0, "fat32"}}, 0},
        {"exfat.img", {{0, "exfat"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const Bytes image = ReadBytes(Image(c.image));
        MemorySource memory(image);
        LayoutReading reading = ReadDiskLayout(HandleOfSource(memory), nullptr, kOwners);
        std::unique_ptr<DiskLayout> layout = std::move(reading.layout);
        ASSERT_NE(layout, nullptr) << reading.why;
        ASSERT_EQ(layout->FileSystems().size(), c.systems.size());
        for (std::size_t i = 0; i < c.systems.size(); ++i) {
            EXPECT_EQ(layout->FileSystems()[i].offset, c.systems[i].offset);
            EXPECT_EQ(layout->FileSystems()[i].type, c.systems[i].type);
        }
        EXPECT_EQ(layout->TakeWarnings().size(), c.warnings);
        ExpectPlacements(*layout, image, FilesOf(c.image, true), FilesOf(c.image, false));
        // The partition table and the gap before the first partition lie in no file system.
        if (c.systems[0].offset > 0) {
            EXPECT_EQ(layout->PlacementOf(0).allocation, Allocation::OutsideFileSystems);
            EXPECT_EQ(layout->PlacementOf(512 * 1024).fileSystem, -1);
        }
        for (const FileSystemInfo& info : layout->FileSystems()) EXPECT_TRUE(info.freeSpaceKnown);
    }
}

// Through the image file, the layout is the one read through the byte source.
TEST_F(DiskLayoutTest, TheImageFileGivesTheLayoutItsBytesGive) {
    MemorySource memory(ReadBytes(Image("gpt.img")));
    std::unique_ptr<DiskLayout> fromMemory =
        ReadDiskLayout(HandleOfSource(memory), nullptr, kOwners).layout;
    char16_t path[kPathUnits];
    ASSERT_TRUE(StorePathUnits(Image("gpt.img"), path));
    FileHandle file = OpenExistingForReading(path);
    ASSERT_TRUE(file.IsOpen());
    std::unique_ptr<DiskLayout> fromFile = ReadDiskLayout(file, nullptr, kOwners).layout;
    ASSERT_NE(fromMemory, nullptr);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->FreeSpace(), fromMemory->FreeSpace());
    fromFile.reset();
    CloseFile(file);
}

TEST(DiskLayoutNoneTest, BytesWithoutAFileSystemHaveNoLayout) {
    for (const Bytes& bytes : {Bytes(1 << 20, 0), Bytes(4096, 0x5A), Bytes{}}) {
        MemorySource memory(bytes);
        const LayoutReading reading = ReadDiskLayout(HandleOfSource(memory), nullptr, kOwners);
        EXPECT_EQ(reading.layout, nullptr);
        EXPECT_FALSE(reading.why.empty());
        EXPECT_TRUE(reading.noFileSystem);
    }
}

}  // namespace
}  // namespace vantrelo::testing
