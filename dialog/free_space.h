// "Free space only" for the window: the free blocks of the source's file systems, read
// before the search as the command line's --unallocated reads them, and the search then
// laid over them alone.
#pragma once

#include <memory>
#include <vector>

#include "core/host.h"
#include "core/read_errors.h"
#include "dialog/dialog_face.h"
#include "engine/search_request.h"
#include "sources/opened_source.h"

namespace vantrelo {

// Whether the window offers the choice: a build that reads no file systems shows it
// disabled.
bool FreeSpaceOffered();

// The free space of the source in g_sourcePath into ranges, the face's status line saying
// what is read. When there is none to search, result says how it ended: failed after a
// message to messages (the source unreadable, or no file system known here), or stopped by
// Cancel.
// The source is opened as the search opens it (a container as the disk it holds) and
// handed back in opened, for the search to read.
void ReadFreeSpaceToSearch(DialogFace& face, Host& messages, std::vector<ByteRange>& ranges,
                           SearchResult& result, std::unique_ptr<OpenedSource>& opened);

}  // namespace vantrelo
