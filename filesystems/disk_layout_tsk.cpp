// The disk's layout as libtsk reads it: its volume system (MBR, GPT and the others it
// knows), each partition's file system, their block maps and their files.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "filesystems/block_owners.h"
#include "filesystems/disk_layout.h"
#include "filesystems/partition_entries.h"
#include "filesystems/tsk_image.h"

namespace vantrelo {
namespace {

// Tried one by one where libtsk's own detection finds none, or finds two at once (a volume
// that still holds an older file system's superblock): the first that opens is taken.
constexpr TSK_FS_TYPE_ENUM kTypesOneByOne[] = {TSK_FS_TYPE_NTFS_DETECT, TSK_FS_TYPE_EXFAT,
                                               TSK_FS_TYPE_FAT_DETECT,  TSK_FS_TYPE_EXT_DETECT,
                                               TSK_FS_TYPE_HFS_DETECT,  TSK_FS_TYPE_ISO9660_DETECT,
                                               TSK_FS_TYPE_FFS_DETECT};

// How many blocks a walk passes between two looks at the window and the stop flag.
constexpr std::uint64_t kBlocksBetweenPumps = 1u << 20;

TSK_FS_INFO* OpenFileSystem(TSK_IMG_INFO* image, std::uint64_t offset) {
    tsk_error_reset();
    TSK_FS_INFO* fs = tsk_fs_open_img(image, static_cast<TSK_OFF_T>(offset), TSK_FS_TYPE_DETECT);
    for (TSK_FS_TYPE_ENUM type : kTypesOneByOne) {
        if (fs != nullptr) break;
        tsk_error_reset();
        fs = tsk_fs_open_img(image, static_cast<TSK_OFF_T>(offset), type);
    }
    tsk_error_reset();
    // Raw CD sectors (bytes around each block) are not blocks of the source as they stand.
    if (fs != nullptr &&
        (fs->block_size == 0 || fs->block_pre_size != 0 || fs->block_post_size != 0)) {
        tsk_fs_close(fs);
        fs = nullptr;
    }
    return fs;
}

std::string ByteText(std::uint64_t value) {
    return std::to_string(value);
}

struct FileSystemEntry {
    TSK_FS_INFO* fs = nullptr;
    FileSystemInfo info;
    // Its place in the layout's list.
    std::size_t index = 0;
    // The free blocks as ranges of the source, once read; the map could not be read when
    // mapFailed.
    bool mapRead = false;
    bool mapFailed = false;
    std::vector<ByteRange> free;
    bool ownersListed = false;
    BlockOwners owners;
};

// Gathers the free blocks of a walk as runs of the source's bytes.
struct FreeWalk {
    const FileSystemEntry* entry = nullptr;
    std::vector<ByteRange>* runs = nullptr;
    Host* host = nullptr;
    std::uint64_t blocks = 0;
    bool stopped = false;
};

TSK_WALK_RET_ENUM OnFreeBlock(const TSK_FS_BLOCK* block, void* context) {
    auto* walk = static_cast<FreeWalk*>(context);
    if (++walk->blocks % kBlocksBetweenPumps == 0 && walk->host != nullptr) {
        walk->host->PumpMessages();
        if (walk->host->StopRequested() != 0) {
            walk->stopped = true;
            return TSK_WALK_STOP;
        }
    }
    if ((block->flags & TSK_FS_BLOCK_FLAG_UNALLOC) == 0) return TSK_WALK_CONT;
    const FileSystemInfo& info = walk->entry->info;
    const std::uint64_t at = info.offset + block->addr * info.blockSize;
    // Blocks past the end of the source, or past what the file system spans, are none.
    if (block->addr * info.blockSize >= info.length) return TSK_WALK_CONT;
    const std::uint64_t length =
        std::min<std::uint64_t>(info.blockSize, info.offset + info.length - at);
    std::vector<ByteRange>& runs = *walk->runs;
    if (!runs.empty() && runs.back().End() == at) {
        runs.back().length += length;
    } else {
        runs.push_back({at, length});
    }
    return TSK_WALK_CONT;
}

class TskDiskLayout : public DiskLayout {
  public:
    TskDiskLayout(TSK_IMG_INFO* image, FileHandle source, Host* host)
        : image_(image), source_(source), host_(host) {}
    ~TskDiskLayout() override {
        for (auto& entry : entries_) tsk_fs_close(entry->fs);
        if (volumes_ != nullptr) tsk_vs_close(volumes_);
        tsk_img_close(image_);
    }
    TskDiskLayout(const TskDiskLayout&) = delete;
    TskDiskLayout& operator=(const TskDiskLayout&) = delete;

    // Finds the file systems; false when there is none.
    bool Read();

    const std::vector<FileSystemInfo>& FileSystems() const override { return infos_; }
    const std::vector<ByteRange>& FreeSpace() override;
    Placement PlacementOf(std::uint64_t offset) override;
    void ListOwners() override {
        for (auto& entry : entries_) ListOwners(*entry);
    }
    std::vector<std::string> TakeWarnings() override {
        std::vector<std::string> taken;
        taken.swap(warnings_);
        return taken;
    }

  private:
    void Add(TSK_FS_INFO* fs, const std::string& partition);
    void ReadBlockMap(FileSystemEntry& entry);
    void ListOwners(FileSystemEntry& entry);
    void Status(const char* what, const FileSystemEntry& entry);
    std::string Describe(const FileSystemEntry& entry) const;

    TSK_IMG_INFO* image_;
    FileHandle source_;
    TSK_VS_INFO* volumes_ = nullptr;
    Host* host_;
    std::vector<std::unique_ptr<FileSystemEntry>> entries_;
    std::vector<FileSystemInfo> infos_;
    std::vector<std::string> warnings_;
    bool freeSpaceRead_ = false;
    std::vector<ByteRange> freeSpace_;
};

void TskDiskLayout::Add(TSK_FS_INFO* fs, const std::string& partition) {
    auto entry = std::make_unique<FileSystemEntry>();
    entry->fs = fs;
    FileSystemInfo& info = entry->info;
    info.offset = static_cast<std::uint64_t>(fs->offset);
    info.blockSize = fs->block_size;
    const char* name = tsk_fs_type_toname(fs->ftype);
    info.type = name != nullptr ? name : "unknown";
    info.partition = partition;
    // Its blocks, as far as the source holds them.
    const std::uint64_t size = static_cast<std::uint64_t>(image_->size);
    const std::uint64_t room = info.offset < size ? size - info.offset : 0;
    const std::uint64_t blocks = static_cast<std::uint64_t>(fs->block_count);
    info.length = blocks > room / info.blockSize ? room : blocks * info.blockSize;
    entry->index = infos_.size();
    infos_.push_back(info);
    entries_.push_back(std::move(entry));
}

bool TskDiskLayout::Read() {
    tsk_error_reset();
    volumes_ = tsk_vs_open(image_, 0, TSK_VS_TYPE_DETECT);
    std::vector<std::string> strays;
    const auto tryPartition = [&](std::uint64_t start, std::uint64_t length,
                                  const std::string& description) {
        if (TSK_FS_INFO* fs = OpenFileSystem(image_, start)) {
            Add(fs, description);
            return;
        }
        strays.push_back("the partition at bytes " + ByteText(start) + " to " +
                         ByteText(start + length - 1) +
                         (description.empty() ? "" : " (" + description + ")") +
                         " holds no file system known here: its free space is not known");
    };
    if (volumes_ != nullptr) {
        for (TSK_PNUM_T p = 0; p < volumes_->part_count; ++p) {
            const TSK_VS_PART_INFO* part = tsk_vs_part_get(volumes_, p);
            if (part == nullptr || (part->flags & TSK_VS_PART_FLAG_ALLOC) == 0) continue;
            tryPartition(part->start * volumes_->block_size, part->len * volumes_->block_size,
                         part->desc != nullptr ? part->desc : "");
        }
    } else {
        // libtsk refuses a whole table for one entry that starts past the image's end (an
        // image cut short, one damaged entry): the entries that lie in it are tried.
        for (const PartitionEntry& entry : ReadPartitionEntries(source_)) {
            tryPartition(entry.offset, entry.length, {});
        }
    }
    // No table, or none of whose partitions holds a known file system (a FAT volume's boot
    // sector also reads as a partition table): the file system at the start, if any.
    if (entries_.empty()) {
        if (TSK_FS_INFO* fs = OpenFileSystem(image_, 0)) Add(fs, {});
        return !entries_.empty();
    }
    warnings_.insert(warnings_.end(), strays.begin(), strays.end());
    return true;
}

std::string TskDiskLayout::Describe(const FileSystemEntry& entry) const {
    return "the " + entry.info.type + " file system at byte " + ByteText(entry.info.offset);
}

void TskDiskLayout::Status(const char* what, const FileSystemEntry& entry) {
    if (host_ == nullptr) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s of %s...", what, Describe(entry).c_str());
    host_->SetStatusText(text);
    host_->PumpMessages();
}

void TskDiskLayout::ReadBlockMap(FileSystemEntry& entry) {
    if (entry.mapRead) return;
    entry.mapRead = true;
    Status("Reading the block map", entry);
    FreeWalk walk;
    walk.entry = &entry;
    walk.runs = &entry.free;
    walk.host = host_;
    tsk_error_reset();
    const auto flags = static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(TSK_FS_BLOCK_WALK_FLAG_UNALLOC |
                                                                TSK_FS_BLOCK_WALK_FLAG_AONLY);
    TSK_FS_INFO* fs = entry.fs;
    const bool walked =
        tsk_fs_block_walk(fs, fs->first_block, fs->last_block_act, flags, OnFreeBlock, &walk) == 0;
    if (!walked || walk.stopped) {
        if (!walk.stopped) {
            const char* why = tsk_error_get();
            warnings_.push_back("the block map of " + Describe(entry) + " could not be read (" +
                                (why != nullptr ? why : "no reason given") +
                                "): its free space is not known");
        }
        entry.free.clear();
        entry.mapFailed = true;
        return;
    }
    std::uint64_t total = 0;
    for (const ByteRange& run : entry.free) total += run.length;
    entry.info.freeBytes = total;
    entry.info.freeSpaceKnown = true;
    infos_[entry.index] = entry.info;
}

void TskDiskLayout::ListOwners(FileSystemEntry& entry) {
    if (entry.ownersListed) return;
    entry.ownersListed = true;
    Status("Listing the files", entry);
    if (!entry.owners.List(entry.fs, host_) && !entry.owners.Stopped()) {
        const char* why = tsk_error_get();
        warnings_.push_back("the files of " + Describe(entry) + " could not all be listed (" +
                            (why != nullptr && why[0] != '\0' ? why : "no reason given") +
                            "): some owners are not named");
    }
}

const std::vector<ByteRange>& TskDiskLayout::FreeSpace() {
    if (freeSpaceRead_) return freeSpace_;
    freeSpaceRead_ = true;
    for (auto& entry : entries_) {
        ReadBlockMap(*entry);
        freeSpace_.insert(freeSpace_.end(), entry->free.begin(), entry->free.end());
    }
    // File systems of a hostile table may overlap: their free space is merged into one list.
    std::sort(freeSpace_.begin(), freeSpace_.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    std::vector<ByteRange> merged;
    for (const ByteRange& range : freeSpace_) {
        if (!merged.empty() && range.offset <= merged.back().End()) {
            merged.back().length =
                std::max(merged.back().End(), range.End()) - merged.back().offset;
        } else {
            merged.push_back(range);
        }
    }
    freeSpace_ = std::move(merged);
    return freeSpace_;
}

Placement TskDiskLayout::PlacementOf(std::uint64_t offset) {
    Placement placement;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        FileSystemEntry& entry = *entries_[i];
        if (offset < entry.info.offset || offset - entry.info.offset >= entry.info.length) continue;
        placement.fileSystem = static_cast<int>(i);
        ReadBlockMap(entry);
        if (entry.mapFailed) {
            placement.allocation = Allocation::Unknown;
            return placement;
        }
        const auto after = std::upper_bound(
            entry.free.begin(), entry.free.end(), offset,
            [](std::uint64_t value, const ByteRange& run) { return value < run.offset; });
        if (after != entry.free.begin() && offset < std::prev(after)->End()) {
            placement.allocation = Allocation::Unallocated;
            return placement;
        }
        placement.allocation = Allocation::Allocated;
        ListOwners(entry);
        placement.owner = entry.owners.OwnerOf((offset - entry.info.offset) / entry.info.blockSize);
        return placement;
    }
    return placement;
}

}  // namespace

std::unique_ptr<DiskLayout> ReadDiskLayout(FileHandle source, Host* host, std::string& why) {
    TSK_IMG_INFO* image = OpenTskImage(source);
    if (image == nullptr) {
        why = "it holds no bytes to read";
        return nullptr;
    }
    auto layout = std::make_unique<TskDiskLayout>(image, source, host);
    if (!layout->Read()) {
        why = "no file system known here was found in it, behind a partition table or at its start";
        return nullptr;
    }
    return layout;
}

bool CanReadFileSystems() {
    return true;
}

}  // namespace vantrelo
