/*
 * Keeps what was read of a source's file systems and answers where a byte lies. AddFileSystem
 * appends to three lists in step, so one index means the same file system in each. Finish then
 * merges the free runs into the list for the whole source, while PlacementOf uses each file
 * system's own runs and does not depend on Finish.
 */
#include "filesystems/disk_layout.h"

#include <algorithm>

namespace vantrelo {

void DiskLayout::AddFileSystem(FileSystemInfo info, std::vector<ByteRange> free, OwnerMap owners) {
    infos_.push_back(std::move(info));
    free_.push_back(std::move(free));
    owners_.push_back(std::move(owners));
}

void DiskLayout::Finish() {
    std::vector<ByteRange> all;
    for (const std::vector<ByteRange>& runs : free_)
        all.insert(all.end(), runs.begin(), runs.end());
    // The file systems of a damaged table may overlap: their free space is merged.
    std::sort(all.begin(), all.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    freeSpace_.clear();
    for (const ByteRange& range : all) {
        if (range.length == 0) continue;
        // Ranges that touch are joined too. The larger end is kept because a range may lie inside
        // the last one: 0-100 followed by 50-80 stays 0-100.
        if (!freeSpace_.empty() && range.offset <= freeSpace_.back().End()) {
            ByteRange& last = freeSpace_.back();
            last.length = std::max(last.End(), range.End()) - last.offset;
        } else {
            freeSpace_.push_back(range);
        }
    }
}

Placement DiskLayout::PlacementOf(std::uint64_t offset) const {
    Placement placement;
    for (std::size_t i = 0; i < infos_.size(); ++i) {
        const FileSystemInfo& info = infos_[i];
        // Comparing the difference avoids a sum of offset and length that could overflow. Where
        // file systems overlap, the first one added answers.
        if (offset < info.offset || offset - info.offset >= info.length) continue;
        placement.fileSystem = static_cast<int>(i);
        if (!info.freeSpaceKnown) {
            placement.allocation = Allocation::Unknown;
            return placement;
        }
        const std::vector<ByteRange>& free = free_[i];
        const auto after = std::upper_bound(
            free.begin(), free.end(), offset,
            [](std::uint64_t value, const ByteRange& run) { return value < run.offset; });
        if (after != free.begin() && offset < std::prev(after)->End()) {
            placement.allocation = Allocation::Unallocated;
            return placement;
        }
        placement.allocation = Allocation::Allocated;
        // Owners are listed by block number within the file system: with 4096-byte blocks, byte
        // 8200 past its start is in block 2.
        placement.owner = owners_[i].OwnerOf((offset - info.offset) / info.blockSize);
        return placement;
    }
    return placement;
}

std::vector<std::string> DiskLayout::TakeWarnings() {
    std::vector<std::string> taken;
    // The swap leaves the member list empty, so a second call returns only warnings added since.
    taken.swap(warnings_);
    return taken;
}

const char* AllocationText(Allocation allocation) {
    switch (allocation) {
        case Allocation::Allocated:
            return "allocated";
        case Allocation::Unallocated:
            return "unallocated";
        case Allocation::Unknown:
            return "unknown";
        case Allocation::OutsideFileSystems:
            break;
    }
    return "outside file systems";
}

}  // namespace vantrelo
