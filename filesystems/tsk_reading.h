// The disk's layout as libtsk reads it, in this process: its volume system (MBR, GPT and
// the others libtsk knows), each partition's file system, their block maps and, when asked,
// their files.
#pragma once

#include <string>

#include "filesystems/disk_layout.h"

namespace vantrelo {

// Fills reading.layout from source; leaves it null, with why (and noFileSystem when none is
// found), when no file system is found or host asked to stop.
void ReadLayoutWithTsk(FileHandle source, Host* host, LayoutOptions options,
                       LayoutReading& reading);

}  // namespace vantrelo
