// The disk's layout as libtsk reads it, in this process: its volume system (MBR, GPT and
// the others libtsk knows), each partition's file system, their block maps and, when asked,
// their files.
#pragma once

#include <string>

#include "filesystems/disk_layout.h"

namespace vantrelo {

// Fills layout from source. False when no file system is found or host asked to stop, with
// why set.
bool ReadLayoutWithTsk(FileHandle source, Host* host, LayoutOptions options, DiskLayout& layout,
                       std::string& why);

}  // namespace vantrelo
