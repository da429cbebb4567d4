#include "filesystems/tsk_reading.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "filesystems/handle_image.h"
#include "filesystems/partition_entries.h"

namespace vantrelo {
namespace {

// Tried one by one where libtsk's own detection finds none, or finds two at once (a volume
// that still holds an older file system's superblock): the first that opens is taken.
constexpr TSK_FS_TYPE_ENUM kTypesOneByOne[] = {TSK_FS_TYPE_NTFS_DETECT, TSK_FS_TYPE_EXFAT,
                                               TSK_FS_TYPE_FAT_DETECT,  TSK_FS_TYPE_EXT_DETECT,
                                               TSK_FS_TYPE_HFS_DETECT,  TSK_FS_TYPE_ISO9660_DETECT,
                                               TSK_FS_TYPE_FFS_DETECT};

// How many blocks, and files, a walk passes between two looks at the host.
constexpr std::uint64_t kBlocksBetweenLooks = 1u << 18;
constexpr std::uint64_t kFilesBetweenLooks = 1024;
// Deeper than any real directory tree: a damaged one goes no further.
constexpr int kMostDepth = 256;

bool StopAsked(Host* host) {
    if (host == nullptr) return false;
    host->PumpMessages();
    return host->StopRequested() != 0;
}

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

std::string Describe(const FileSystemInfo& info) {
    return "the " + info.type + " file system at byte " + std::to_string(info.offset);
}

void Status(Host* host, const char* what, const FileSystemInfo& info) {
    if (host == nullptr) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s of %s...", what, Describe(info).c_str());
    host->SetStatusText(text);
}

std::string TskReason() {
    const char* why = tsk_error_get();
    return why != nullptr && why[0] != '\0' ? why : "no reason given";
}

// Gathers the free blocks of a walk as runs of the source's bytes.
struct FreeWalk {
    const FileSystemInfo* info = nullptr;
    std::vector<ByteRange>* runs = nullptr;
    Host* host = nullptr;
    std::uint64_t blocks = 0;
    bool stopped = false;
};

TSK_WALK_RET_ENUM OnFreeBlock(const TSK_FS_BLOCK* block, void* context) {
    auto* walk = static_cast<FreeWalk*>(context);
    if (++walk->blocks % kBlocksBetweenLooks == 0 && StopAsked(walk->host)) {
        walk->stopped = true;
        return TSK_WALK_STOP;
    }
    if ((block->flags & TSK_FS_BLOCK_FLAG_UNALLOC) == 0) return TSK_WALK_CONT;
    const FileSystemInfo& info = *walk->info;
    // Blocks past what the file system spans in the source are none of it.
    if (block->addr >= info.length / info.blockSize) return TSK_WALK_CONT;
    const std::uint64_t at = info.offset + block->addr * info.blockSize;
    std::vector<ByteRange>& runs = *walk->runs;
    if (!runs.empty() && runs.back().End() == at) {
        runs.back().length += info.blockSize;
    } else {
        runs.push_back({at, info.blockSize});
    }
    return TSK_WALK_CONT;
}

// The free blocks of fs; false when its block map could not be read or a stop was asked.
bool ReadFreeBlocks(TSK_FS_INFO* fs, const FileSystemInfo& info, Host* host,
                    std::vector<ByteRange>& runs, bool& stopped) {
    FreeWalk walk;
    walk.info = &info;
    walk.runs = &runs;
    walk.host = host;
    tsk_error_reset();
    const auto flags = static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(TSK_FS_BLOCK_WALK_FLAG_UNALLOC |
                                                                TSK_FS_BLOCK_WALK_FLAG_AONLY);
    // The blocks the source holds, however many a damaged superblock claims (libtsk would
    // walk billions of blocks it cannot read).
    const std::uint64_t held = info.length / info.blockSize;
    if (held == 0 || fs->first_block >= held) return true;
    const TSK_DADDR_T last = std::min<TSK_DADDR_T>(fs->last_block_act, held - 1);
    if (last < fs->first_block) return true;
    const bool walked =
        tsk_fs_block_walk(fs, fs->first_block, last, flags, OnFreeBlock, &walk) == 0;
    stopped = walk.stopped;
    return walked && !walk.stopped;
}

// Lists the files of a file system into an owner map. The tree is walked here rather than by
// libtsk's own recursion, so that a directory that claims more bytes than its file system
// holds (a damaged inode) is not read: libtsk sets aside a directory's whole size in memory
// before it reads it.
class OwnerListing {
  public:
    OwnerListing(TSK_FS_INFO* fs, const FileSystemInfo& info, Host* host, OwnerMap& owners)
        : fs_(fs), length_(info.length), host_(host), owners_(owners) {}

    // False when a directory could not be read (what was listed stays) or a stop was asked.
    bool List() {
        tsk_error_reset();
        Directory(fs_->root_inum, "", 0);
        owners_.Sort();
        return !failed_ && !stopped_;
    }
    bool Stopped() const { return stopped_; }

  private:
    void Directory(TSK_INUM_T address, const std::string& path, int depth) {
        if (stopped_ || depth > kMostDepth) return;
        TSK_FS_FILE* itself = tsk_fs_file_open_meta(fs_, nullptr, address);
        const bool readable = itself != nullptr && itself->meta != nullptr &&
                              itself->meta->size >= 0 &&
                              static_cast<std::uint64_t>(itself->meta->size) <= length_;
        if (itself != nullptr) tsk_fs_file_close(itself);
        TSK_FS_DIR* listing = readable ? tsk_fs_dir_open_meta(fs_, address) : nullptr;
        if (listing == nullptr) {
            failed_ = true;
            return;
        }
        struct Child {
            TSK_INUM_T address;
            std::string path;
        };
        std::vector<Child> children;
        for (std::size_t i = 0; i < tsk_fs_dir_getsize(listing) && !stopped_; ++i) {
            TSK_FS_FILE* file = tsk_fs_dir_get(listing, i);
            if (file == nullptr) continue;
            if (Add(file, path))
                children.push_back({file->meta->addr, path + file->name->name + "/"});
            tsk_fs_file_close(file);
        }
        tsk_fs_dir_close(listing);
        for (const Child& child : children) Directory(child.address, child.path, depth + 1);
    }

    // Adds the file's runs; true when it is a directory to go into.
    bool Add(TSK_FS_FILE* file, const std::string& path) {
        if (++visited_ % kFilesBetweenLooks == 0 && StopAsked(host_)) stopped_ = true;
        if (file->name == nullptr || file->meta == nullptr || file->name->name == nullptr) {
            return false;
        }
        const char* name = file->name->name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
        // What the file system holds as it stands: no deleted names, none that libtsk makes
        // up ($OrphanFiles).
        if ((file->name->flags & TSK_FS_NAME_FLAG_ALLOC) == 0 ||
            (file->meta->flags & TSK_FS_META_FLAG_ALLOC) == 0 ||
            file->name->type == TSK_FS_NAME_TYPE_VIRT ||
            file->name->type == TSK_FS_NAME_TYPE_VIRT_DIR) {
            return false;
        }
        // A file of several names (hard links, NTFS's short names) is listed under the
        // first, and a directory that a damaged tree names twice is gone into once.
        if (!seen_.insert(file->meta->addr).second) return false;
        bool named = false;
        const int attributes = tsk_fs_file_attr_getsize(file);
        for (int a = 0; a < attributes; ++a) {
            const TSK_FS_ATTR* attribute = tsk_fs_file_attr_get_idx(file, a);
            if (attribute == nullptr || (attribute->flags & TSK_FS_ATTR_NONRES) == 0) continue;
            for (const TSK_FS_ATTR_RUN* run = attribute->nrd.run; run != nullptr; run = run->next) {
                // Sparse and not-yet-seen stretches have no blocks of their own.
                if ((run->flags & (TSK_FS_ATTR_RUN_FLAG_SPARSE | TSK_FS_ATTR_RUN_FLAG_FILLER)) !=
                        0 ||
                    run->len == 0) {
                    continue;
                }
                if (!named) owners_.AddFile(path, name);
                named = true;
                owners_.AddRun(run->addr, run->len > UINT64_MAX - run->addr ? UINT64_MAX
                                                                            : run->addr + run->len);
            }
        }
        return TSK_FS_IS_DIR_META(file->meta->type);
    }

    TSK_FS_INFO* fs_;
    std::uint64_t length_;
    Host* host_;
    OwnerMap& owners_;
    std::unordered_set<std::uint64_t> seen_;
    std::uint64_t visited_ = 0;
    bool failed_ = false;
    bool stopped_ = false;
};

// The image and what was opened on it, closed in turn.
struct Opened {
    TSK_IMG_INFO* image = nullptr;
    TSK_VS_INFO* volumes = nullptr;
    struct System {
        TSK_FS_INFO* fs;
        std::string partition;
    };
    std::vector<System> systems;
    Opened() = default;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened() {
        for (const System& system : systems) tsk_fs_close(system.fs);
        if (volumes != nullptr) tsk_vs_close(volumes);
        if (image != nullptr) tsk_img_close(image);
    }
};

// Opens every file system: a partition's each, or, when no partition holds a known one,
// the one at the start (a FAT volume's boot sector also reads as a partition table).
void OpenFileSystems(FileHandle source, Opened& opened, std::vector<std::string>& warnings) {
    // A GPT first, by name: detection finds its protective MBR too, takes the GPT and loses
    // hold of the MBR's table (libtsk 4.11 leaks it).
    tsk_error_reset();
    opened.volumes = tsk_vs_open(opened.image, 0, TSK_VS_TYPE_GPT);
    if (opened.volumes == nullptr) {
        tsk_error_reset();
        opened.volumes = tsk_vs_open(opened.image, 0, TSK_VS_TYPE_DETECT);
    }
    std::vector<std::string> strays;
    const auto tryPartition = [&](std::uint64_t start, std::uint64_t length,
                                  const std::string& description) {
        if (TSK_FS_INFO* fs = OpenFileSystem(opened.image, start)) {
            opened.systems.push_back({fs, description});
            return;
        }
        strays.push_back("the partition at bytes " + std::to_string(start) + " to " +
                         std::to_string(start + length - 1) +
                         (description.empty() ? "" : " (" + description + ")") +
                         " holds no file system known here: its free space is not known");
    };
    if (opened.volumes != nullptr) {
        for (TSK_PNUM_T p = 0; p < opened.volumes->part_count; ++p) {
            const TSK_VS_PART_INFO* part = tsk_vs_part_get(opened.volumes, p);
            if (part == nullptr || (part->flags & TSK_VS_PART_FLAG_ALLOC) == 0) continue;
            const std::uint64_t sector = opened.volumes->block_size;
            tryPartition(part->start * sector, part->len * sector,
                         part->desc != nullptr ? part->desc : "");
        }
    } else {
        // libtsk refuses a whole table for one entry that starts past the image's end (an
        // image cut short, one damaged entry): the entries that lie in it are tried.
        for (const PartitionEntry& entry : ReadPartitionEntries(source)) {
            tryPartition(entry.offset, entry.length, {});
        }
    }
    if (opened.systems.empty()) {
        if (TSK_FS_INFO* fs = OpenFileSystem(opened.image, 0)) opened.systems.push_back({fs, {}});
        return;
    }
    warnings.insert(warnings.end(), strays.begin(), strays.end());
}

FileSystemInfo InfoOf(TSK_FS_INFO* fs, const std::string& partition, std::uint64_t sourceSize) {
    FileSystemInfo info;
    info.offset = static_cast<std::uint64_t>(fs->offset);
    info.blockSize = fs->block_size;
    const char* name = tsk_fs_type_toname(fs->ftype);
    info.type = name != nullptr ? name : "unknown";
    info.partition = partition;
    // Its blocks, as far as the source holds them.
    const std::uint64_t room = info.offset < sourceSize ? sourceSize - info.offset : 0;
    const auto blocks = static_cast<std::uint64_t>(fs->block_count);
    info.length = blocks > room / info.blockSize ? room / info.blockSize * info.blockSize
                                                 : blocks * info.blockSize;
    return info;
}

}  // namespace

void ReadLayoutWithTsk(FileHandle source, Host* host, LayoutOptions options,
                       LayoutReading& reading) {
    Opened opened;
    opened.image = OpenHandleAsTskImage(source);
    if (opened.image == nullptr) {
        reading.why = "it holds no bytes to read";
        reading.noFileSystem = true;
        return;
    }
    std::vector<std::string> warnings;
    OpenFileSystems(source, opened, warnings);
    if (opened.systems.empty()) {
        reading.why =
            "no file system known here was found in it, behind a partition table or at its "
            "start";
        reading.noFileSystem = true;
        return;
    }
    auto layout = std::make_unique<DiskLayout>();
    const std::uint64_t size = GetFileSize64(source);
    for (const Opened::System& system : opened.systems) {
        FileSystemInfo info = InfoOf(system.fs, system.partition, size);
        std::vector<ByteRange> free;
        bool stopped = false;
        Status(host, "Reading the block map", info);
        if (ReadFreeBlocks(system.fs, info, host, free, stopped)) {
            info.freeSpaceKnown = true;
            for (const ByteRange& run : free) info.freeBytes += run.length;
        } else if (!stopped) {
            warnings.push_back("the block map of " + Describe(info) + " could not be read (" +
                               TskReason() + "): its free space is not known");
            free.clear();
        }
        OwnerMap owners;
        if (!stopped && options.owners) {
            Status(host, "Listing the files", info);
            OwnerListing listing(system.fs, info, host, owners);
            if (!listing.List()) {
                stopped = listing.Stopped();
                if (!stopped) {
                    warnings.push_back("the files of " + Describe(info) +
                                       " could not all be listed (" + TskReason() +
                                       "): some owners are not named");
                }
            }
        }
        if (stopped) {
            reading.why = "the reading of its file systems was stopped";
            return;
        }
        layout->AddFileSystem(std::move(info), std::move(free), std::move(owners));
    }
    for (std::string& warning : warnings) layout->AddWarning(std::move(warning));
    layout->Finish();
    reading.layout = std::move(layout);
}

}  // namespace vantrelo
