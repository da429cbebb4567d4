// Linux: the file system's type, from the kernel for the directory itself and from the
// mount table for the mount that holds it (a disc may be mounted through a layer whose own
// type says nothing).
#include <sys/vfs.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "dialog/path_rules.h"

namespace vantrelo {
namespace {

constexpr long kIsoFsMagic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

bool StatfsSaysOptical(const std::filesystem::path& directory) {
    struct statfs info {};
    if (statfs(directory.c_str(), &info) != 0) return false;
    const long type = static_cast<long>(info.f_type);
    return type == kIsoFsMagic || type == kUdfMagic;
}

// Read to the end: files under /proc report a size of 0.
std::string ReadWholeFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

bool IsOnOpticalDisc(const std::filesystem::path& directory, const char* mountInfoPath) {
    std::error_code failure;
    const std::filesystem::path resolved = std::filesystem::canonical(directory, failure);
    if (failure) return false;
    if (StatfsSaysOptical(resolved)) return true;
    return IsOpticalFileSystemType(
        FileSystemTypeFromMountInfo(resolved.string(), ReadWholeFile(mountInfoPath)));
}

}  // namespace vantrelo
