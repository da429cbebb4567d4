// A build without libtsk (Debian has none for Windows): no file system is read.
#include "filesystems/disk_layout.h"

namespace vantrelo {

LayoutReading ReadDiskLayout(FileHandle /*source*/, Host* /*host*/, LayoutOptions /*options*/) {
    LayoutReading reading;
    reading.why = "this build reads no file systems: that needs the Linux build";
    return reading;
}

bool CanReadFileSystems() {
    return false;
}

}  // namespace vantrelo
