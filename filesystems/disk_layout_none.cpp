// A build without libtsk (Debian has none for Windows): no file system is read.
#include "filesystems/disk_layout.h"

namespace vantrelo {

std::unique_ptr<DiskLayout> ReadDiskLayout(FileHandle /*source*/, Host* /*host*/,
                                           LayoutOptions /*options*/, std::string& why) {
    why = "this build reads no file systems: that needs the Linux build";
    return nullptr;
}

bool CanReadFileSystems() {
    return false;
}

}  // namespace vantrelo
