// "Free space only" for the window: the free blocks of the source's file systems, read
// before the search as the command line's --unallocated reads them, and the search then
// laid over them alone.
#pragma once

#include <vector>

#include "core/read_errors.h"
#include "dialog/dialog_face.h"

namespace vantrelo {

// Whether the window offers the choice: a build that reads no file systems shows it
// disabled.
bool FreeSpaceOffered();

// The free space of the source in g_sourcePath into ranges. False when there is none to
// search: after saying why (no file system known here), or after Cancel (said by nothing).
bool ReadFreeSpaceToSearch(DialogFace& face, std::vector<ByteRange>& ranges);

}  // namespace vantrelo
