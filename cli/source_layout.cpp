#include "cli/source_layout.h"

#include <cstdio>

#include "cli/terminal_text.h"

namespace vantrelo {

bool ReadSourceLayout(const CliOptions& options, CliHost& host, FileHandle handle,
                      SourceLayout& read) {
    const bool reports = !options.reportPath.empty() || !options.dfxmlPath.empty();
    if (!options.unallocated && !reports) return true;
    const std::string source = TerminalSafe(options.source);
    if (options.unallocated && !CanReadFileSystems()) {
        std::fprintf(stderr,
                     "vantrelo-cli: --unallocated needs the Linux build: this build reads no "
                     "file systems\n");
        return false;
    }
    if (!CanReadFileSystems()) return true;
    // The reports name the owners of allocated space, which a search of free space alone
    // never asks for.
    LayoutOptions wanted;
    wanted.owners = reports && !options.unallocated;
    LayoutReading reading = ReadDiskLayout(handle, &host, wanted);
    host.ClearProgress();
    read.layout = std::move(reading.layout);
    if (read.layout == nullptr) {
        if (options.unallocated) {
            std::fprintf(stderr, "vantrelo-cli: --unallocated: '%s': %s\n", source.c_str(),
                         reading.why.c_str());
            return false;
        }
        // Most sources hold no file system; one whose file systems could not be read is
        // searched whole all the same, and the reports cannot say where its files lay.
        if (!reading.noFileSystem) {
            std::fprintf(stderr,
                         "vantrelo-cli: warning: '%s': %s; the reports do not say where its "
                         "files lay\n",
                         source.c_str(), reading.why.c_str());
        }
        return true;
    }
    for (const std::string& warning : read.layout->TakeWarnings()) {
        std::fprintf(stderr, "vantrelo-cli: warning: '%s': %s\n", source.c_str(),
                     TerminalSafe(warning).c_str());
    }
    return true;
}

}  // namespace vantrelo
