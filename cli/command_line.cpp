// vantrelo-cli: the search from the command line, for scripts.
#include "cli/command_line.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "catalogue/catalogue_location.h"
#include "catalogue/compile_signature.h"
#include "catalogue/format_table.h"
#include "catalogue/load_format_definitions.h"
#include "cli/catalogue_check.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/cli_platform.h"
#include "cli/dry_run_listing.h"
#include "cli/json_report.h"
#include "cli/search_report.h"
#include "cli/terminal_text.h"
#include "core/file_services.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/path_text.h"
#include "core/version.h"
#include "engine/extraction_writer.h"
#include "engine/output_naming.h"
#include "engine/scan_driver.h"
#include "engine/search_request.h"
#include "engine/size_resolution.h"
#ifdef VANTRELO_WITH_DFXML
#include "cli/dfxml_report.h"
#endif

namespace vantrelo {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

std::string CatalogueBesideExecutable() {
    return ProgramDirectory() + kCatalogueFileName;
}

int UsageError(const std::string& why) {
    std::fprintf(stderr, "vantrelo-cli: %s\nTry 'vantrelo-cli --help' for more.\n", why.c_str());
    return kExitUsage;
}

bool StorePath(const std::string& text, char16_t* buffer, const char* what) {
    if (BytesToPathUnits(text.c_str(), buffer, kPathUnits)) return true;
    std::fprintf(stderr, "vantrelo-cli: ");
    std::fprintf(stderr, kPathTooLong, what, kPathUnits - 1);
    std::fputc('\n', stderr);
    return false;
}

// How a kind's hits are sized, for --list.
std::string SizingText(const FormatDefinition& entry) {
    SignaturePattern pattern;
    if (!CompileSignature(entry, pattern).empty()) return "invalid";
    if (pattern.structure[0] != '\0') return std::string("structure ") + pattern.structure;
    if (!pattern.useBuiltInRule) return "size field at " + std::to_string(pattern.sizeOffset);
    return HasBuiltInRule(pattern.extension) ? "estimate" : "rest of source";
}

// The line after the engine's own message: what failed, on which file, and why.
void ExplainFailure(const SearchResult& result, const std::string& source,
                    const std::string& catalogue) {
    std::string path = TerminalSafe(PathBytes(result.failedPath.c_str()));
    const char* reason = result.errorNumber != 0 ? std::strerror(result.errorNumber) : nullptr;
    switch (result.failedStep) {
        case FailedStep::OpenSource:
            std::fprintf(stderr, "vantrelo-cli: cannot read '%s': %s\n",
                         TerminalSafe(source).c_str(),
                         result.errorNumber == EINVAL ? "not a file or a block device"
                         : reason != nullptr          ? reason
                                                      : "unknown reason");
            break;
        case FailedStep::CreateOutput:
            std::fprintf(stderr, "vantrelo-cli: cannot create '%s': %s\n", path.c_str(),
                         reason != nullptr ? reason : "unknown reason");
            break;
        case FailedStep::WriteOutput: {
            auto kept = static_cast<long long>(FileSizeAt(PathBytes(result.failedPath.c_str())));
            if (IsDiskFull(result.errorNumber)) {
                std::fprintf(stderr,
                             "vantrelo-cli: the destination is full (%s); '%s' was left partial, "
                             "%lld bytes\n",
                             reason, path.c_str(), kept);
            } else {
                std::fprintf(stderr,
                             "vantrelo-cli: cannot write '%s': %s; it was left partial, %lld "
                             "bytes\n",
                             path.c_str(), reason != nullptr ? reason : "unknown reason", kept);
            }
            break;
        }
        case FailedStep::Definition:
            if (result.failedRow >= 0 && result.message == kInvalidFormatDefinition) {
                std::fprintf(stderr,
                             "vantrelo-cli: the kind [%s] in '%s' has no fixed signature byte "
                             "(header_0 to header_9 are all wildcards or missing)\n",
                             TerminalSafe(FormatTable[result.failedRow].extension).c_str(),
                             TerminalSafe(catalogue).c_str());
            }
            break;
        case FailedStep::None:
            break;
    }
}

// "bytes 4096 to 4607, ..." for the final warning; the report has them all.
void WarnOfReadErrors(const std::vector<ByteRange>& ranges, bool reportAsked) {
    if (ranges.empty()) return;
    std::uint64_t total = 0;
    for (const ByteRange& range : ranges) total += range.length;
    std::fprintf(stderr,
                 "vantrelo-cli: warning: %llu bytes of the source could not be read and were read "
                 "as zeros:",
                 static_cast<unsigned long long>(total));
    constexpr std::size_t kShown = 10;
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

std::string CommandLine(int argc, char** argv) {
    std::string text;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) text += ' ';
        text += argv[i];
    }
    return text;
}

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr && file != stdout) std::fclose(file);
    }
};
using OutputFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens a report's file before the search, so that an unwritable one costs no search.
bool OpenReportFile(const std::string& path, const char* what, OutputFile& file) {
    if (path.empty()) return true;
    if (path == "-") {
        file.reset(stdout);
        return true;
    }
    file.reset(OpenFileAt(path, "wb"));
    if (file) return true;
    std::fprintf(stderr, "vantrelo-cli: cannot write the %s '%s': %s\n", what,
                 TerminalSafe(path).c_str(), std::strerror(errno));
    return false;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    CliOptions options;
    std::string error = ParseCliOptions(argc, argv, options);
    if (!error.empty()) return UsageError(error);
    if (options.action == CliAction::Usage) {
        std::fputs(kCliUsage, stderr);
        return kExitUsage;
    }
    if (options.action == CliAction::Help) {
        std::fputs(kCliUsage, stdout);
        return 0;
    }
    if (options.action == CliAction::Version) {
        std::printf("vantrelo-cli %s\n", kVersion);
        return 0;
    }
#ifndef VANTRELO_WITH_DFXML
    if (!options.dfxmlPath.empty()) {
        return UsageError("--dfxml is not available in this build");
    }
#endif

    g_osMajorVersion = QueryOsMajorVersion();
    std::string catalogue = options.catalogue.empty()
                                ? ChooseCataloguePath(CatalogueBesideExecutable())
                                : options.catalogue;
    std::string notCatalogue = WhyNotACatalogue(catalogue);
    if (!notCatalogue.empty()) {
        std::fprintf(stderr, "vantrelo-cli: '%s' is not a catalogue: %s\n",
                     TerminalSafe(catalogue).c_str(), notCatalogue.c_str());
        return kExitFailure;
    }
    CliHost host(stderr, ErrorsGoToATerminal());
    LoadFormatDefinitions(host, catalogue.c_str());
    if (host.dialogEnded()) return kExitFailure;

    if (options.action == CliAction::List) {
        for (std::size_t i = 0; i < host.rows().size(); ++i) {
            const CliRow& row = host.rows()[i];
            // Shared catalogues may hold control characters; keep them off the terminal.
            std::printf("%s\t%s\t%s\t%s\n", TerminalSafe(row.extension).c_str(),
                        TerminalSafe(row.type).c_str(), TerminalSafe(row.name).c_str(),
                        TerminalSafe(SizingText(FormatTable[i])).c_str());
        }
        return 0;
    }

    error = SelectRows(options, host.rows());
    if (!error.empty()) return UsageError(error);

    if (!StorePath(options.source, g_sourcePath, kSourcePathName)) return kExitUsage;
    if (!StorePath(options.destination, g_destinationPath, kDestinationPathName)) return kExitUsage;
    if (PathUnitsLength(g_destinationPath) > static_cast<std::size_t>(kMaxDestinationUnits)) {
        std::fprintf(stderr, "vantrelo-cli: ");
        std::fprintf(stderr, kPathTooLong, kDestinationPathName, kMaxDestinationUnits);
        std::fputc('\n', stderr);
        return kExitUsage;
    }
    std::error_code failure;
    std::filesystem::path destination = PathFromUtf8(options.destination);
    bool destinationIsDirectory = std::filesystem::is_directory(destination, failure);
    if (!destinationIsDirectory && std::filesystem::exists(destination, failure)) {
        std::fprintf(stderr, "vantrelo-cli: '%s' is not a directory\n",
                     TerminalSafe(options.destination).c_str());
        return kExitUsage;
    }

    // A source that cannot be read stops here, before anything is created.
    FileHandle source = OpenExistingForReading(g_sourcePath);
    if (!source.IsOpen()) {
        SearchResult unread;
        unread.failedStep = FailedStep::OpenSource;
        unread.errorNumber = LastFileError();
        host.ShowMessage(kCouldNotReadSource, kTitleProgram, MessageIcon::Error,
                         MessageOwner::Dialog);
        ExplainFailure(unread, options.source, catalogue);
        return kExitFailure;
    }
    const std::uint64_t sourceSize = GetFileSize64(source);
    CloseFile(source);

    OutputFile reportFile;
    OutputFile dfxmlFile;
    if (!OpenReportFile(options.reportPath, "report", reportFile)) return kExitFailure;
    if (!OpenReportFile(options.dfxmlPath, "DFXML report", dfxmlFile)) return kExitFailure;

    // A dry run creates nothing, not even the destination.
    if (!destinationIsDirectory && !options.dryRun) {
        if (!std::filesystem::create_directories(destination, failure) && failure) {
            std::fprintf(stderr, "vantrelo-cli: couldn't create the directory '%s': %s\n",
                         TerminalSafe(options.destination).c_str(), failure.message().c_str());
            return kExitFailure;
        }
    }

    // Standard output carries a report sent there; the closing lines then go to stderr.
    bool stdoutTaken = options.reportPath == "-" || options.dfxmlPath == "-";
    std::FILE* summary = stdoutTaken ? stderr : stdout;

    ReportFanOut reports;
    std::unique_ptr<JsonReport> json;
    if (reportFile) {
        json = std::make_unique<JsonReport>(reportFile.get());
        reports.Add(json.get());
    }
#ifdef VANTRELO_WITH_DFXML
    std::unique_ptr<DfxmlReport> dfxml;
    if (dfxmlFile) {
        dfxml = std::make_unique<DfxmlReport>(dfxmlFile.get());
        reports.Add(dfxml.get());
    }
#endif
    DryRunListing listing(stdout);
    if (options.dryRun && !stdoutTaken) reports.Add(&listing);

    SearchRequest request;
    request.sourcePath = g_sourcePath;
    request.destinationPath = g_destinationPath;
    request.rows = SelectedRows(host);
    request.mode = options.mode;
    request.readAheadWorkers = options.readAheadThreads;
    request.dryRun = options.dryRun;
    request.observer = reports.Empty() ? nullptr : &reports;

    SearchDescription description;
    description.source = options.source;
    description.sourceSize = sourceSize;
    description.catalogue = catalogue;
    description.destination = options.destination;
    description.rows = request.rows;
    description.mode = options.mode;
    description.dryRun = options.dryRun;
    description.commandLine = CommandLine(argc, argv);
    for (int row = 0; row < static_cast<int>(host.rows().size()); ++row) {
        const FormatDefinition& entry = FormatTable[row];
        ReportKind kind;
        kind.extension = entry.extension;
        SignaturePattern pattern;
        if (CompileSignature(entry, pattern).empty()) {
            kind.sizeField = !pattern.useBuiltInRule;
            kind.sizeOffset = pattern.sizeOffset;
            kind.structure = pattern.structure;
        }
        description.kinds.push_back(kind);
    }
    reports.Begin(description);

    InstallInterruptHandler();
    g_stopRequested = 0;
    g_filesFound = 0;
    g_scanRunning = 1;
    auto started = std::chrono::steady_clock::now();
    SearchResult result = RunSearch(host, request);
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    host.ClearProgress();
    g_scanRunning = 0;
    g_stopRequested = 0;

    std::string why;
    bool reported = reports.End(result, elapsed, why);
    if (result.outcome == SearchOutcome::Failed) {
        ExplainFailure(result, options.source, catalogue);
    }
    WarnOfReadErrors(result.readErrors, reportFile != nullptr);
    if (!reported) {
        std::fprintf(stderr, "vantrelo-cli: the report could not be written: %s\n", why.c_str());
    }
    if (result.outcome == SearchOutcome::Failed) return kExitFailure;
    std::fprintf(summary, "%s\nFound: %d file(s).\n",
                 result.outcome == SearchOutcome::Stopped ? "Stopped." : "Operation finished.",
                 g_filesFound);
    std::fflush(summary);
    if (result.outcome == SearchOutcome::Stopped || WasInterrupted()) return kExitInterrupted;
    return reported ? 0 : kExitFailure;
}

}  // namespace vantrelo
