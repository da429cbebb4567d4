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

namespace vantrelo {

struct FileSystemInfo {
    // Where it starts in the source, and the bytes its blocks span there.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint32_t blockSize = 0;
    // Its kind as libtsk names it: "ext4", "fat32", "ntfs", "exfat", "hfs", ...
    std::string type;
    // The partition it lies in as the table describes it ("Linux (0x83)"); empty when it lies
    // at the start of a source without a partition table.
    std::string partition;
    // Its free bytes, once its block map has been read (FreeSpace).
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
    // ("/DCIM/IMG_0001.JPG"); empty when no file does (the file system's own structures).
    std::string owner;
};

class DiskLayout {
  public:
    virtual ~DiskLayout() = default;

    virtual const std::vector<FileSystemInfo>& FileSystems() const = 0;

    // Every file system's free blocks as ranges of the source, in offset order, runs that
    // touch merged; read on the first call, from each file system's block map. A file system
    // whose map cannot be read adds none, and a warning.
    virtual const std::vector<ByteRange>& FreeSpace() = 0;

    // Where the byte at offset lies. The first call for a file system reads its block map,
    // the first for its allocated space lists its files (once): both may take a while on a
    // large disk, and say so on the host's status line.
    virtual Placement PlacementOf(std::uint64_t offset) = 0;

    // Lists every file system's files now, once, so that PlacementOf names owners without
    // a pause of its own: for a front end that will ask of many files.
    virtual void ListOwners() = 0;

    // What the reading found amiss so far, one sentence each (a partition of no file system
    // known here, a block map that could not be read); each is handed out once.
    virtual std::vector<std::string> TakeWarnings() = 0;
};

// Reads the partition tables and file systems of source (which must stay open while the
// layout lives): behind an MBR or GPT table, every partition's; without one, the file system
// at the start. host (may be null) hears of long work and is asked whether to stop. Null
// when no file system is found, with why set to a sentence that says so.
std::unique_ptr<DiskLayout> ReadDiskLayout(FileHandle source, Host* host, std::string& why);

// Whether this build reads file systems at all (a build without libtsk does not).
bool CanReadFileSystems();

// The word the reports use for an allocation.
const char* AllocationText(Allocation allocation);

}  // namespace vantrelo
