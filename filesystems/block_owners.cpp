/*
 * Walks a file system's directory tree once and keeps the block runs of its files sorted by first
 * block, so that a block's owner is found by binary search. libtsk calls OnFile for the entries,
 * and AddFile fills run, file, directory and name tables that refer to each other by index. The
 * runs are in order only once List has sorted them, so OwnerOf is meant for use after List.
 */
#include "filesystems/block_owners.h"

#include <algorithm>
#include <cstring>

namespace vantrelo {
namespace {

TSK_WALK_RET_ENUM OnFile(TSK_FS_FILE* file, const char* path, void* owners) {
    auto* list = static_cast<BlockOwners*>(owners);
    list->AddFile(file, path);
    return list->Stopped() ? TSK_WALK_STOP : TSK_WALK_CONT;
}

}  // namespace

bool BlockOwners::List(TSK_FS_INFO* fs, Host* host) {
    host_ = host;
    tsk_error_reset();
    const auto flags = static_cast<TSK_FS_DIR_WALK_FLAG_ENUM>(
        TSK_FS_DIR_WALK_FLAG_ALLOC | TSK_FS_DIR_WALK_FLAG_RECURSE | TSK_FS_DIR_WALK_FLAG_NOORPHAN);
    const bool walked = tsk_fs_dir_walk(fs, fs->root_inum, flags, OnFile, this) == 0;
    std::sort(runs_.begin(), runs_.end(),
              [](const Run& a, const Run& b) { return a.first < b.first; });
    // These two only keep duplicates out during the walk; OwnerOf reads neither.
    seen_.clear();
    directoryIndex_.clear();
    host_ = nullptr;
    return walked && !stopped_;
}

void BlockOwners::AddFile(TSK_FS_FILE* file, const char* parentPath) {
    // A long listing lets the window run now and then, and hears a stop.
    if (++visited_ % 4096 == 0 && host_ != nullptr) {
        host_->PumpMessages();
        stopped_ = host_->StopRequested() != 0;
    }
    if (file == nullptr || file->name == nullptr || file->meta == nullptr ||
        file->name->name == nullptr) {
        return;
    }
    const char* name = file->name->name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
    if ((file->meta->flags & TSK_FS_META_FLAG_ALLOC) == 0) return;
    // Marked before its runs are looked at, so a file that owns no blocks is not examined again
    // under another name.
    if (!seen_.insert(file->meta->addr).second) return;
    const auto index = static_cast<std::uint32_t>(files_.size());
    bool owns = false;
    const int attributes = tsk_fs_file_attr_getsize(file);
    for (int a = 0; a < attributes; ++a) {
        const TSK_FS_ATTR* attribute = tsk_fs_file_attr_get_idx(file, a);
        // Resident data lies inside the file's metadata and has no blocks to list.
        if (attribute == nullptr || (attribute->flags & TSK_FS_ATTR_NONRES) == 0) continue;
        for (const TSK_FS_ATTR_RUN* run = attribute->nrd.run; run != nullptr; run = run->next) {
            // Sparse and not-yet-seen stretches have no blocks of their own.
            if ((run->flags & (TSK_FS_ATTR_RUN_FLAG_SPARSE | TSK_FS_ATTR_RUN_FLAG_FILLER)) != 0 ||
                run->len == 0) {
                continue;
            }
            // The end is exclusive: 8 blocks from 100 give 100 to 108. A sum that would overflow
            // is capped.
            const std::uint64_t end =
                run->len > UINT64_MAX - run->addr ? UINT64_MAX : run->addr + run->len;
            runs_.push_back({run->addr, end, index});
            owns = true;
        }
    }
    if (!owns) return;
    const std::string parent = parentPath != nullptr ? parentPath : "";
    auto [at, added] =
        directoryIndex_.try_emplace(parent, static_cast<std::uint32_t>(directories_.size()));
    if (added) directories_.push_back(parent);
    const std::size_t length = std::strlen(name);
    files_.push_back({at->second, static_cast<std::uint32_t>(names_.size()),
                      static_cast<std::uint32_t>(length)});
    names_.append(name, length);
}

std::string BlockOwners::OwnerOf(std::uint64_t block) const {
    // Finds the first run that starts after block, then steps back one. With runs 100-108 and
    // 200-204, blocks 107 and 150 both step back to the first; 107 lies in it, 150 is past its end
    // and has no owner.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), block,
                                  [](std::uint64_t b, const Run& run) { return b < run.first; });
    if (after == runs_.begin()) return {};
    const Run& run = *std::prev(after);
    if (block >= run.end) return {};
    const File& file = files_[run.file];
    return "/" + directories_[file.directory] + names_.substr(file.nameAt, file.nameLength);
}

}  // namespace vantrelo
