// Windows: the drive type is told only for the root of a volume; asked with a folder below
// it, every folder of a CD would pass. So ask for the volume that holds the folder (a
// volume mounted in a folder counts as its own).
#include <windows.h>

#include "dialog/path_rules.h"

namespace vantrelo {

bool IsOnOpticalDisc(const std::filesystem::path& directory, const char* /*mountInfoPath*/) {
    wchar_t volume[MAX_PATH + 1];
    if (!GetVolumePathNameW(directory.c_str(), volume, MAX_PATH + 1)) return false;
    return GetDriveTypeW(volume) == DRIVE_CDROM;
}

}  // namespace vantrelo
