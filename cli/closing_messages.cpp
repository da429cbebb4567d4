/*
 * Turns the outcome of a catalogue load or a search into lines on stderr; nothing here returns a
 * value, so the exit status stays with the callers. LoadCatalogue calls the two catalogue warnings
 * before a search or a listing starts. FinishSearch calls the others once the reports have been
 * ended, and CheckPaths uses ExplainFailure early for a source that doesn't open. Paths and
 * catalogue text go through TerminalSafe first, as they may hold control characters.
 */
#include "cli/closing_messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "catalogue/format_table.h"
#include "cli/cli_platform.h"
#include "cli/search_report.h"
#include "cli/terminal_text.h"
#include "core/messages.h"
#include "engine/extraction_writer.h"

namespace vantrelo {

void ExplainFailure(const SearchResult& result, const std::string& source,
                    const std::string& catalogue) {
    std::string path = TerminalSafe(PathBytes(result.failedPath.c_str()));
    // Zero means no system error was recorded, and strerror(0) would describe a success. The text
    // belongs to the C library and a later strerror call may overwrite it, so print it before
    // making another.
    const char* reason = result.errorNumber != 0 ? std::strerror(result.errorNumber) : nullptr;
    const char* said = reason != nullptr ? reason : "unknown reason";
    // There is no default, so a step added to FailedStep prints nothing until it gets a case here.
    switch (result.failedStep) {
        case FailedStep::OpenSource:
            // CheckPaths sets no failedPath, so this case names the source as the user gave it.
            // The reason in sourceFailure wins over the error number.
            std::fprintf(
                stderr, "vantrelo-cli: cannot read '%s': %s\n", TerminalSafe(source).c_str(),
                !result.sourceFailure.empty()
                    ? TerminalSafe(result.sourceFailure).c_str()
                    : (result.errorNumber == EINVAL ? "not a file or a block device" : said));
            break;
        case FailedStep::CreateOutput:
            std::fprintf(stderr, "vantrelo-cli: cannot create '%s': %s\n", path.c_str(), said);
            break;
        case FailedStep::WriteOutput: {
            // Looked up by the raw path: the escaped one is for display and may not name the file.
            auto kept = static_cast<long long>(FileSizeAt(PathBytes(result.failedPath.c_str())));
            if (IsDiskFull(result.errorNumber)) {
                std::fprintf(stderr,
                             "vantrelo-cli: the destination is full (%s); '%s' was left partial, "
                             "%lld bytes\n",
                             said, path.c_str(), kept);
            } else {
                std::fprintf(stderr,
                             "vantrelo-cli: cannot write '%s': %s; it was left partial, %lld "
                             "bytes\n",
                             path.c_str(), said, kept);
            }
            break;
        }
        case FailedStep::Definition:
            // A negative failedRow must not index FormatTable. Other definition failures add no
            // line here.
            if (result.failedRow >= 0 && result.message == kInvalidFormatDefinition) {
                std::fprintf(stderr,
                             "vantrelo-cli: the kind [%s] in '%s' has no fixed signature byte "
                             "(header_0 to header_9 are all wildcards or missing)\n",
                             TerminalSafe(FormatTable[result.failedRow].extension).c_str(),
                             TerminalSafe(catalogue).c_str());
            }
            break;
        case FailedStep::KindFolder:
            // A null refusal means there is no special wording for this error, and the system's
            // own reason is printed.
            if (const char* refusal = KindFolderRefusal(result.errorNumber); refusal != nullptr) {
                std::fprintf(stderr, "vantrelo-cli: the folder '%s' can't be used: %s\n",
                             path.c_str(), refusal);
            } else {
                std::fprintf(stderr, "vantrelo-cli: cannot create the folder '%s': %s\n",
                             path.c_str(), said);
            }
            break;
        case FailedStep::None:
            break;
    }
}

void WarnOfReadErrors(const std::vector<ByteRange>& ranges, bool reportAsked) {
    if (ranges.empty()) return;
    std::uint64_t total = 0;
    // Overlapping ranges would be counted twice.
    for (const ByteRange& range : ranges) total += range.length;
    std::fprintf(stderr,
                 "vantrelo-cli: warning: %llu bytes of the source could not be read and were read "
                 "as zeros:",
                 static_cast<unsigned long long>(total));
    constexpr std::size_t kShown = 10;
    // The line is built piece by piece and ended by the last fputc. With 13 ranges, ten are
    // printed, then "and 3 more ranges".
    for (std::size_t i = 0; i < ranges.size() && i < kShown; ++i) {
        std::fprintf(stderr, "%s bytes %llu to %llu", i == 0 ? "" : ",",
                     static_cast<unsigned long long>(ranges[i].offset),
                     static_cast<unsigned long long>(ranges[i].End() - 1));
    }
    if (ranges.size() > kShown) {
        std::fprintf(stderr, " and %zu more ranges%s", ranges.size() - kShown,
                     reportAsked ? " (all in the report)" : " (see --report)");
    }
    std::fputc('\n', stderr);
}

void WarnOfCatalogueOverflow(const CatalogueOverflow& overflow, const std::string& catalogue) {
    if (overflow.leftOut == 0) return;
    std::fprintf(stderr,
                 "vantrelo-cli: warning: '%s' has more sections than the list holds: %d kept, "
                 "%d left out from [%s] on\n",
                 TerminalSafe(catalogue).c_str(), overflow.kept, overflow.leftOut,
                 TerminalSafe(overflow.firstLeftOut).c_str());
}

void WarnOfCatalogueNotes(const std::vector<std::string>& notes, const std::string& catalogue) {
    for (const std::string& note : notes) {
        std::fprintf(stderr, "vantrelo-cli: warning: '%s': %s\n", TerminalSafe(catalogue).c_str(),
                     TerminalSafe(note).c_str());
    }
}

}  // namespace vantrelo

namespace vantrelo {

// FinishSearch passes true for reportAsked when --report was given; --dfxml alone doesn't count.
void WarnOfStreamsCut(int streams, bool reportAsked) {
    if (streams == 0) return;
    std::fprintf(stderr,
                 "vantrelo-cli: warning: %d compressed file(s) decode to more than the cap "
                 "(--decompress-limit, --decompress-ratio): what lies past it was not searched%s\n",
                 streams, reportAsked ? " (the report lists them)" : "");
}

}  // namespace vantrelo
