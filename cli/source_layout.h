// The file systems of the source, for the command line: read for --unallocated, whose
// search they bound to the blocks they mark free, and for the reports, which say where each
// file lay.
#pragma once

#include <memory>
#include <string>

#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "core/file_services.h"
#include "filesystems/disk_layout.h"

namespace vantrelo {

struct SourceLayout {
    // Null when no file system was found (or none was looked for).
    std::unique_ptr<DiskLayout> layout;
};

// Reads the layout when the options need it (--unallocated, --report, --dfxml), before
// anything is created: the free space for --unallocated, and for the reports the files that
// own the rest, through source (the opened source's handle: a container's disk). False,
// after saying why on stderr, when --unallocated cannot be met (no file system known here,
// or a build that reads none).
bool ReadSourceLayout(const CliOptions& options, CliHost& host, FileHandle source,
                      SourceLayout& read);

}  // namespace vantrelo
