// What a disk image holds, as its partition tables and file systems tell it: where each
// file system lies, which of its blocks it marks free, and which file owns a byte. Read
// through a FileHandle, so that it serves every source the engine reads, a container's
// logical bytes as well as a plain image or a block device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file_services.h"
#include "core/host.h"
#include "core/read_errors.h"
#include "filesystems/owner_map.h"

namespace vantrelo {

struct FileSystemInfo {
    // Where it starts in the source, and the bytes its blocks span there.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint32_t blockSize = 0;
    // Its kind as libtsk names it: "ext4", "fat32", "ntfs", "exfat", "hfs", ...
    std::string type;
    // The partition it lies in as the table describes it ("Linux (0x83)"); empty when the
    // table gives no description, or when it lies at the start of a source without a table.
    std::string partition;
    // Its free bytes, when its block map could be read.
    std::uint64_t freeBytes = 0;
    bool freeSpaceKnown = false;
};

enum class Allocation {
    // In no file system known here: the partition table, the gaps between partitions, a
    // partition whose file system is not known.
    OutsideFileSystems,
    Allocated,
    Unallocated,
    // In a file system whose block map could not be read.
    Unknown,
};

struct Placement {
    Allocation allocation = Allocation::OutsideFileSystems;
    // Index into FileSystems(); -1 outside them.
    int fileSystem = -1;
    // For allocated space, the path in its file system of the file that owns the byte
    // ("/DCIM/IMG_0001.JPG"); empty when no file does (the file system's own structures) or
    // the files were not listed.
    std::string owner;
};

class DiskLayout {
  public:
    const std::vector<FileSystemInfo>& FileSystems() const { return infos_; }
    // Every file system's free blocks as ranges of the source, in offset order, apart from
    // each other. A file system whose block map could not be read adds none.
    const std::vector<ByteRange>& FreeSpace() const { return freeSpace_; }
    // Where the byte at offset lies.
    Placement PlacementOf(std::uint64_t offset) const;
    // What the reading found amiss, one sentence each (a partition of no file system known
    // here, a block map that could not be read); each is handed out once.
    std::vector<std::string> TakeWarnings();

    // For the readers: a file system with its free runs (in offset order) and its files.
    void AddFileSystem(FileSystemInfo info, std::vector<ByteRange> free, OwnerMap owners);
    void AddWarning(std::string warning) { warnings_.push_back(std::move(warning)); }
    // Once every file system is in: merges their free space.
    void Finish();

    // Its parts, for a reader in another process to hand them over whole.
    const std::vector<std::vector<ByteRange>>& FreeRuns() const { return free_; }
    const std::vector<OwnerMap>& Owners() const { return owners_; }
    const std::vector<std::string>& Warnings() const { return warnings_; }

  private:
    std::vector<FileSystemInfo> infos_;
    std::vector<std::vector<ByteRange>> free_;
    std::vector<OwnerMap> owners_;
    std::vector<ByteRange> freeSpace_;
    std::vector<std::string> warnings_;
};

// What a front end asks of the reading beside the file systems and their free space.
struct LayoutOptions {
    // The files of every file system, so that PlacementOf names the owner of allocated
    // space: for the reports; a search of free space alone never asks for it.
    bool owners = false;
    // The reading runs apart from the program, and is given up when it has told of no
    // progress for this long (a damaged structure that libtsk loops on).
    int silenceLimitSeconds = 60;
};

// What reading a source's layout gave: the layout, or why there is none.
struct LayoutReading {
    std::unique_ptr<DiskLayout> layout;
    // Why none, as a sentence that follows "the source: " ("no file system known here was
    // found in it, ..."); and whether that is all (the source holds none, as most files do)
    // rather than a reading that failed or was stopped.
    std::string why;
    bool noFileSystem = false;
};

// Reads the partition tables and file systems of source: behind an MBR or GPT table, every
// partition's; without one, the file system at the start. host (may be null) sees what is
// being read, and may stop it.
//
// libtsk reads the structures of the disk as they stand, and a damaged one can make it
// crash, loop or ask for gigabytes: it runs in a process of its own, with a bound on its
// memory, and hands back what it read; its end, however it comes, is a reason in why.
LayoutReading ReadDiskLayout(FileHandle source, Host* host, LayoutOptions options);

// Whether this build reads file systems at all (a build without libtsk does not).
bool CanReadFileSystems();

// The word the reports use for an allocation.
const char* AllocationText(Allocation allocation);

}  // namespace vantrelo
