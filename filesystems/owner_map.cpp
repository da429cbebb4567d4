#include "filesystems/owner_map.h"

#include <algorithm>
#include <cstring>

namespace vantrelo {

void OwnerMap::AddFile(const std::string& path, const char* name) {
    auto [at, added] =
        directoryIndex_.try_emplace(path, static_cast<std::uint32_t>(directories_.size()));
    if (added) directories_.push_back(path);
    const std::size_t length = std::strlen(name);
    files_.push_back({at->second, static_cast<std::uint32_t>(names_.size()),
                      static_cast<std::uint32_t>(length)});
    names_.append(name, length);
}

void OwnerMap::AddRun(std::uint64_t first, std::uint64_t end) {
    if (files_.empty() || end <= first) return;
    runs_.push_back({first, end, static_cast<std::uint32_t>(files_.size() - 1)});
}

void OwnerMap::Sort() {
    std::sort(runs_.begin(), runs_.end(),
              [](const Run& a, const Run& b) { return a.first < b.first; });
    directoryIndex_.clear();
}

std::string OwnerMap::OwnerOf(std::uint64_t block) const {
    const auto after =
        std::upper_bound(runs_.begin(), runs_.end(), block,
                         [](std::uint64_t value, const Run& run) { return value < run.first; });
    if (after == runs_.begin()) return {};
    const Run& run = *std::prev(after);
    if (block >= run.end || run.file >= files_.size()) return {};
    const File& file = files_[run.file];
    if (file.directory >= directories_.size() || file.nameAt > names_.size()) return {};
    return "/" + directories_[file.directory] + names_.substr(file.nameAt, file.nameLength);
}

}  // namespace vantrelo
