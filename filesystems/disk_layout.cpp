#include "filesystems/disk_layout.h"

namespace vantrelo {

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
