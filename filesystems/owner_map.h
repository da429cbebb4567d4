// Which file owns each allocated block of a file system: every run of blocks of every file
// its directory tree names, listed once, so that each lookup afterwards is a binary search
// (a lookup per file that walked the file system, as ifind does, would cost that walk each
// time).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrelo {

class OwnerMap {
  public:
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

    // A file named name in the directory path ("DCIM/100CANON/", "" for the root); its runs
    // follow with AddRun, blocks [first, end).
    void AddFile(const std::string& path, const char* name);
    void AddRun(std::uint64_t first, std::uint64_t end);
    // Once every file is in: the runs in block order.
    void Sort();

    // The path of the file that owns block ("/DCIM/100CANON/IMG_0001.JPG"), empty when none.
    std::string OwnerOf(std::uint64_t block) const;
    bool Empty() const { return runs_.empty(); }

    // Its parts as they stand, for a reader in another process to hand them over whole.
    std::vector<Run> runs_;
    std::vector<File> files_;
    std::vector<std::string> directories_;
    std::string names_;

  private:
    std::unordered_map<std::string, std::uint32_t> directoryIndex_;
};

}  // namespace vantrelo
