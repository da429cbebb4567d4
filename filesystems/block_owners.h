// Which file owns each allocated block of a file system: every run of blocks of every file
// the directory tree names, listed once, so that each lookup afterwards costs a binary search
// (a lookup per hit that walked the whole file system, as ifind does, cost seconds on a disk
// of many files).
#pragma once

#include <tsk/libtsk.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/host.h"

namespace vantrelo {

class BlockOwners {
  public:
    // Lists the files of fs; host (may be null) may stop it. False when the listing failed
    // or was stopped (what was listed so far stays).
    bool List(TSK_FS_INFO* fs, Host* host);
    // The path of the file that owns block, empty when none does.
    std::string OwnerOf(std::uint64_t block) const;
    std::size_t RunCount() const { return runs_.size(); }

    // For the walk: a file and its runs.
    void AddFile(TSK_FS_FILE* file, const char* parentPath);
    bool Stopped() const { return stopped_; }

  private:
    struct Run {
        std::uint64_t first;
        std::uint64_t end;
        std::uint32_t file;
    };
    struct File {
        std::uint32_t directory;
        std::uint32_t nameAt;
        std::uint32_t nameLength;
    };

    std::vector<Run> runs_;
    std::vector<File> files_;
    // The files' directories, each once ("DCIM/100CANON/"), and their names one after another.
    std::vector<std::string> directories_;
    std::string names_;
    std::unordered_map<std::string, std::uint32_t> directoryIndex_;
    // The metadata addresses listed: a file of several names (hard links, NTFS's short names)
    // is listed under the first.
    std::unordered_set<std::uint64_t> seen_;
    Host* host_ = nullptr;
    std::uint64_t visited_ = 0;
    bool stopped_ = false;
};

}  // namespace vantrelo
