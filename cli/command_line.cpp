// vantrelo-cli: the search from the command line, for scripts.
#include "cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/catalogue_location.h"
#include "catalogue/compile_signature.h"
#include "catalogue/format_table.h"
#include "catalogue/load_format_definitions.h"
#include "catalogue/catalogue_check.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/cli_platform.h"
#include "cli/closing_messages.h"
#include "cli/hit_listing.h"
#include "cli/json_report.h"
#include "cli/path_clash.h"
#include "cli/report_fan_out.h"
#include "cli/search_report.h"
#include "cli/source_layout.h"
#include "cli/terminal_text.h"
#include "core/ascii.h"
#include "core/file_services.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/path_text.h"
#include "core/version.h"
#include "engine/output_naming.h"
#include "engine/search_request.h"
#include "engine/size_resolution.h"
#include "sources/opened_source.h"
#ifdef VANTRELO_WITH_DFXML
#include "cli/dfxml_report.h"
#endif

namespace vantrelo {
namespace {

// Also the status of a search that ran to its end but whose reports could not be written.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// The status of a stopped search when StopExitStatus gives 0 and so names none of its own.
constexpr int kExitStopped = 130;
// What a step returns to let the program go on.
constexpr int kGoOn = -1;

// Gives back the exit status, so a caller can print and return in one step. The text may quote
// arguments, so it goes through TerminalSafe before it is printed.
int UsageError(const std::string& why) {
    std::fprintf(stderr, "vantrelo-cli: %s\nTry 'vantrelo-cli --help' for more.\n",
                 TerminalSafe(why).c_str());
    return kExitUsage;
}

// Fills one of the global path buffers that MakeRequest later points the request at. False means
// the path was refused and the message is already out. The limit shown is one less than
// kPathUnits, which leaves a unit for the terminating zero.
bool StorePath(const std::string& text, char16_t* buffer, const char* what) {
    if (BytesToPathUnits(text.c_str(), buffer, kPathUnits)) return true;
    std::fprintf(stderr, "vantrelo-cli: ");
    std::fprintf(stderr, kPathTooLong, what, kPathUnits - 1);
    std::fputc('\n', stderr);
    return false;
}

// How a kind's hits are sized, for --list.
std::string SizingText(const FormatDefinition& entry) {
    // The order of the tests decides the answer: an entry that does not compile has no sizing to
    // show, a named structure comes ahead of a size field, and only a kind with neither falls to
    // the built-in rule. An entry without a structure or the built-in rule, and with sizeOffset 4,
    // gives "size field at 4".
    SignaturePattern pattern;
    if (!CompileSignature(entry, pattern).empty()) return "invalid";
    if (pattern.structure[0] != '\0') return std::string("structure ") + pattern.structure;
    if (!pattern.useBuiltInRule) return "size field at " + std::to_string(pattern.sizeOffset);
    return HasBuiltInRule(pattern.extension) ? "estimate" : "rest of source";
}

// The extension of the files a kind writes, as they get it.
std::string WrittenExtension(const FormatDefinition& entry) {
    // An empty fileextension falls back to extension. With extension JPG and no fileextension the
    // result is jpg; with fileextension JPEG it is jpeg.
    std::string extension = entry.fileextension[0] != '\0' ? entry.fileextension : entry.extension;
    for (char& c : extension) c = LowerAscii(c);
    return extension;
}

// The other extensions a kind's files may get by what they hold, comma separated, as the
// catalogue's detected key gives them (empty for none, or for a row that is invalid; the
// names are letters and digits, safe on a terminal).
std::string DetectedExtensions(const FormatDefinition& entry) {
    SignaturePattern pattern;
    if (!CompileSignature(entry, pattern).empty()) return {};
    std::string names;
    for (int k = 0; k < pattern.detectedCount; ++k) {
        // Appended piece by piece: the cross compiler warns falsely of "," + a string.
        if (k > 0) names += ',';
        names += pattern.detected[k];
    }
    return names;
}

// Joins the arguments with single spaces, the program's name first, for the reports. Nothing is
// quoted or escaped here; DfxmlReport escapes the text when it writes it.
std::string CommandLine(int argc, char** argv) {
    std::string text;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) text += ' ';
        text += argv[i];
    }
    return text;
}

int ShowInformation(CliAction action) {
    if (action == CliAction::Usage) {
        std::fputs(CliUsage().c_str(), stderr);
        return kExitUsage;
    }
    if (action == CliAction::Help) {
        std::fputs(CliUsage().c_str(), stdout);
    } else {
        std::printf("vantrelo-cli %s\n", kVersion);
    }
    return 0;
}

// Finds and loads the catalogue into the host's rows; kGoOn, or the exit status.
int LoadCatalogue(const CliOptions& options, CliHost& host, std::string& catalogue) {
    catalogue = FindCatalogue(options.catalogue, ProgramDirectory() + kCatalogueFileName);
    std::string notCatalogue = WhyNotACatalogue(catalogue);
    if (!notCatalogue.empty()) {
        std::fprintf(stderr, "vantrelo-cli: '%s' is not a catalogue: %s\n",
                     TerminalSafe(catalogue).c_str(), notCatalogue.c_str());
        return kExitFailure;
    }
    LoadFormatDefinitions(host, catalogue.c_str());
    if (host.dialogEnded()) return kExitFailure;
    WarnOfCatalogueOverflow(LastCatalogueOverflow(), catalogue);
    WarnOfCatalogueNotes(LastCatalogueNotes(), catalogue);
    return kGoOn;
}

int ListKinds(CliHost& host, const std::string& catalogue) {
    std::fprintf(stderr, "vantrelo-cli: catalogue read: %s\n", TerminalSafe(catalogue).c_str());
    for (std::size_t i = 0; i < host.rows().size(); ++i) {
        const CliRow& row = host.rows()[i];
        // Shared catalogues may hold control characters; keep them off the terminal.
        // A sixth column for the rows that name their files by what they hold.
        const std::string detected = DetectedExtensions(FormatTable[i]);
        std::printf("%s\t%s\t%s\t%s\t%s%s%s\n", TerminalSafe(row.extension).c_str(),
                    TerminalSafe(row.type).c_str(), TerminalSafe(row.name).c_str(),
                    TerminalSafe(SizingText(FormatTable[i])).c_str(),
                    TerminalSafe(WrittenExtension(FormatTable[i])).c_str(),
                    detected.empty() ? "" : "\t", detected.c_str());
    }
    return 0;
}

// What the checks before the search found out.
struct Preparation {
    // The source, opened once for the whole search (a container's segments checked).
    std::unique_ptr<OpenedSource> source;
    // Taken while CheckPaths has the source open; it bounds --offset and goes into the reports.
    std::uint64_t sourceSize = 0;
    bool destinationIsDirectory = false;
};

// The paths and the range; kGoOn, or the exit status (nothing is created before it).
int CheckPaths(const CliOptions& options, CliHost& host, const std::string& catalogue,
               Preparation& prepared) {
    if (!StorePath(options.source, g_sourcePath, kSourcePathName)) return kExitUsage;
    if (!StorePath(options.destination, g_destinationPath, kDestinationPathName)) return kExitUsage;
    const int most = MostDestinationUnits(SelectedRows(host), options.byKind);
    if (PathUnitsLength(g_destinationPath) > static_cast<std::size_t>(most)) {
        std::fprintf(stderr, "vantrelo-cli: ");
        std::fprintf(stderr, kPathTooLong, kDestinationPathName, most);
        std::fputc('\n', stderr);
        return kExitUsage;
    }
    std::error_code failure;
    std::filesystem::path destination = PathFromUtf8(options.destination);
    prepared.destinationIsDirectory = std::filesystem::is_directory(destination, failure);
    if (!prepared.destinationIsDirectory && std::filesystem::exists(destination, failure)) {
        std::fprintf(stderr, "vantrelo-cli: '%s' is not a directory\n",
                     TerminalSafe(options.destination).c_str());
        return kExitUsage;
    }
    SourceOpening opening = OpenSource(g_sourcePath, options.sourceFormat);
    if (opening.source == nullptr) {
        SearchResult unread;
        unread.failedStep = FailedStep::OpenSource;
        unread.errorNumber = opening.errorNumber;
        unread.sourceFailure = opening.reason;
        host.ShowMessage(kCouldNotReadSource, kTitleProgram, MessageIcon::Error,
                         MessageOwner::Dialog);
        ExplainFailure(unread, options.source, catalogue);
        return kExitFailure;
    }
    prepared.source = std::move(opening.source);
    prepared.sourceSize = prepared.source->Size();
    if (options.rangeOffset && *options.rangeOffset > 0 &&
        *options.rangeOffset >= prepared.sourceSize) {
        return UsageError("--offset " + std::to_string(*options.rangeOffset) +
                          " is past the end of SOURCE (" + std::to_string(prepared.sourceSize) +
                          " bytes)");
    }
    return kGoOn;
}

// Every file the search reads, which no report may be written over: SOURCE, the files its
// container reads beside it (another segment of an image, the BIN files a cue sheet names)
// and the catalogue.
std::vector<NamedPath> FilesRead(const CliOptions& options, const std::string& catalogue,
                                 const Preparation& prepared) {
    std::vector<NamedPath> read;
    read.push_back({"SOURCE", options.source});
    const std::vector<std::u16string>& pieces = prepared.source->Facts().pieces;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        read.push_back({"a file of SOURCE", PathBytes(pieces[i].c_str())});
    }
    read.push_back({options.catalogue.empty() ? "the catalogue" : "--catalogue", catalogue});
    return read;
}

// A report whose path names a file the search reads, the destination or the other report
// is refused before anything is opened for writing; kGoOn, or the exit status.
int RefuseReportsOverOtherPaths(const CliOptions& options, const std::string& catalogue,
                                const Preparation& prepared) {
    std::vector<NamedPath> kept = FilesRead(options, catalogue, prepared);
    kept.push_back({"DESTINATION", options.destination});
    std::vector<NamedPath> reports;
    if (!options.reportPath.empty() && options.reportPath != "-") {
        reports.push_back({"--report", options.reportPath});
    }
    if (!options.dfxmlPath.empty() && options.dfxmlPath != "-") {
        reports.push_back({"--dfxml", options.dfxmlPath});
    }
    std::optional<PathClash> clash = FindPathClash(kept, reports);
    if (!clash) return kGoOn;
    return UsageError(clash->written.what + " '" + clash->written.path + "' is the same file as " +
                      clash->other.what + " '" + clash->other.path +
                      "': nothing was written; give " + clash->written.what + " another path");
}

// Standard output is only borrowed when a report path is "-", so it is let go without being
// closed.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr && file != stdout) std::fclose(file);
    }
};
using OutputFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens a report's file before the search, so that an unwritable one costs no search.
bool OpenReportFile(const std::string& path, const char* what, OutputFile& file) {
    // No path means the report was not asked for. That counts as success with file left null, and
    // OpenOutputs builds a report only where the file is not null.
    if (path.empty()) return true;
    if (path == "-") {
        file.reset(stdout);
        return true;
    }
    // The mode empties a file that is already there, before the search has begun.
    file.reset(OpenFileAt(path, "wb"));
    if (file) return true;
    std::fprintf(stderr, "vantrelo-cli: cannot write the %s '%s': %s\n", what,
                 TerminalSafe(path).c_str(), std::strerror(errno));
    return false;
}

// Everything a search writes beside its files: the reports and the lines on the terminal.
struct SearchOutputs {
    // Members are destroyed in reverse order, so the files must stay declared before the reports
    // that write to them, and the reports before the fan-out that points to them.
    OutputFile reportFile;
    OutputFile dfxmlFile;
    std::unique_ptr<JsonReport> json;
#ifdef VANTRELO_WITH_DFXML
    std::unique_ptr<DfxmlReport> dfxml;
#endif
    std::unique_ptr<HitListing> listing;
    ReportFanOut fanOut;
    // Standard output carries a report sent there; the closing lines then go to stderr.
    std::FILE* summary = stdout;
};

bool OpenOutputs(const CliOptions& options, CliHost& host, SearchOutputs& outputs) {
    if (!OpenReportFile(options.reportPath, "report", outputs.reportFile)) return false;
    if (!OpenReportFile(options.dfxmlPath, "DFXML report", outputs.dfxmlFile)) return false;
    if (outputs.reportFile) {
        outputs.json = std::make_unique<JsonReport>(outputs.reportFile.get(), options.reportRefused);
        outputs.fanOut.Add(outputs.json.get());
    }
#ifdef VANTRELO_WITH_DFXML
    if (outputs.dfxmlFile) {
        outputs.dfxml = std::make_unique<DfxmlReport>(outputs.dfxmlFile.get());
        outputs.fanOut.Add(outputs.dfxml.get());
    }
#endif
    const bool stdoutTaken = options.reportPath == "-" || options.dfxmlPath == "-";
    outputs.summary = stdoutTaken ? stderr : stdout;
    // A dry run's listing is what it is for, unless a report takes its place; --verbose
    // lists each file written, where the closing lines go.
    if ((options.dryRun && !stdoutTaken && !options.quiet) ||
        (options.verbose && !options.dryRun)) {
        outputs.listing = std::make_unique<HitListing>(
            outputs.summary, options.dryRun ? HitListing::Hits::All : HitListing::Hits::Written,
            [&host] { host.ClearProgress(); });
        outputs.fanOut.Add(outputs.listing.get());
    }
    return true;
}

// A dry run creates nothing, not even the destination.
bool CreateDestination(const CliOptions& options, const Preparation& prepared) {
    if (prepared.destinationIsDirectory || options.dryRun) return true;
    std::error_code failure;
    // create_directories also answers false when the directory already exists, for instance
    // because it was made since CheckPaths looked. Only false together with an error is a failure.
    if (!std::filesystem::create_directories(PathFromUtf8(options.destination), failure) &&
        failure) {
        std::fprintf(stderr, "vantrelo-cli: couldn't create the directory '%s': %s\n",
                     TerminalSafe(options.destination).c_str(), failure.message().c_str());
        return false;
    }
    return true;
}

SearchRequest MakeRequest(const CliOptions& options, CliHost& host, SearchOutputs& outputs,
                          const Preparation& prepared, DiskLayout* layout) {
    SearchRequest request;
    request.sourcePath = g_sourcePath;
    request.source = prepared.source.get();
    request.destinationPath = g_destinationPath;
    request.rows = SelectedRows(host);
    request.mode = options.mode;
    request.readAheadWorkers = options.readAheadThreads;
    request.dryRun = options.dryRun;
    request.rejoin = !options.noRejoin;
    request.byKind = options.byKind;
    request.minSize = options.minSize.value_or(0);
    request.maxSize = options.maxSize.value_or(UINT64_MAX);
    request.keepDates = options.keepDates;
    request.gatherFacts = outputs.fanOut.WantsFacts();
    request.decompress = options.decompress;
    request.decompressDepth = options.decompressDepth;
    request.decompressLimit = options.decompressLimit;
    request.decompressRatio = options.decompressRatio;
    request.observer = outputs.fanOut.Empty() ? nullptr : &outputs.fanOut;
    request.rangeOffset = options.rangeOffset.value_or(0);
    // The range ends where the source's offsets do, however long it is asked to be.
    if (options.rangeLength) {
        request.rangeLength = std::min(*options.rangeLength, UINT64_MAX - request.rangeOffset);
    }
    if (options.unallocated && layout != nullptr) request.ranges = layout->FreeSpace();
    return request;
}

SearchDescription Describe(int argc, char** argv, const CliOptions& options, CliHost& host,
                           const std::string& catalogue, const SearchRequest& request,
                           const Preparation& prepared, DiskLayout* layout) {
    SearchDescription description;
    description.source = options.source;
    description.sourceSize = prepared.sourceSize;
    const SourceFacts& facts = prepared.source->Facts();
    description.sourceFormat = SourceFormatName(facts.format);
    // The file given as it was given; the others as found beside it.
    for (std::size_t i = 0; i < facts.pieces.size(); ++i) {
        description.sourcePieces.push_back(i == 0 ? options.source
                                                  : PathBytes(facts.pieces[i].c_str()));
    }
    description.sourceDetails = facts.details;
    description.catalogue = catalogue;
    description.destination = options.destination;
    description.rows = request.rows;
    description.mode = options.mode;
    description.dryRun = options.dryRun;
    description.commandLine = CommandLine(argc, argv);
    description.rangeOffset = options.rangeOffset;
    description.rangeLength = options.rangeLength;
    description.byKind = options.byKind;
    description.minSize = options.minSize;
    description.maxSize = options.maxSize;
    description.keepDates = options.keepDates;
    description.unallocated = options.unallocated;
    description.layout = layout;
    description.decompress = options.decompress;
    description.decompressDepth = options.decompressDepth;
    description.decompressLimit = options.decompressLimit;
    description.decompressRatio = options.decompressRatio;
    for (int row = 0; row < static_cast<int>(host.rows().size()); ++row) {
        ReportKind kind;
        kind.extension = FormatTable[row].extension;
        SignaturePattern pattern;
        if (CompileSignature(FormatTable[row], pattern).empty()) {
            kind.sizeField = !pattern.useBuiltInRule;
            kind.sizeOffset = pattern.sizeOffset;
            kind.structure = pattern.structure;
            kind.names.push_back(pattern.extension);
            for (int k = 0; k < pattern.detectedCount; ++k)
                kind.names.push_back(pattern.detected[k]);
        }
        description.kinds.push_back(kind);
    }
    return description;
}

// The file a failed write left, with its bytes' hash when the reports took hashes: the
// part copied through the hash, then the rest of what the file holds (less than a block).
std::optional<PartialFile> LeftPartial(const SearchResult& result, ReportFanOut& fanOut) {
    if (result.failedStep != FailedStep::WriteOutput || result.failedPath.empty()) return {};
    PartialFile partial;
    partial.path = PathBytes(result.failedPath.c_str());
    partial.offset = result.failedOffset;
    partial.joinAt = result.failedJoinAt;
    partial.resumeAt = result.failedResumeAt;
    partial.bytes = FileSizeAt(partial.path);
    if (!fanOut.WantsBytes() || partial.bytes < fanOut.PendingHash().Count()) return partial;
    std::unique_ptr<std::FILE, FileCloser> file(OpenFileAt(partial.path, "rb"));
    if (!file || !SeekFileTo(file.get(), fanOut.PendingHash().Count())) return partial;
    std::uint8_t block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        fanOut.PendingHash().Update(block, got);
    }
    if (fanOut.PendingHash().Count() == partial.bytes)
        partial.sha256 = fanOut.PendingHash().HexDigest();
    return partial;
}

// Writes the records and the closing lines, and gives the exit status.
int FinishSearch(const SearchResult& result, double elapsed, const CliOptions& options,
                 const std::string& catalogue, SearchOutputs& outputs) {
    SearchEnd end{result, elapsed, LeftPartial(result, outputs.fanOut)};
    std::string why;
    bool reported = outputs.fanOut.End(end, why);
    if (result.outcome == SearchOutcome::Failed) ExplainFailure(result, options.source, catalogue);
    WarnOfReadErrors(result.readErrors, outputs.reportFile != nullptr);
    WarnOfStreamsCut(result.streamsCut, outputs.reportFile != nullptr);
    if (!reported) {
        std::fprintf(stderr, "vantrelo-cli: the report could not be written: %s\n", why.c_str());
    }
    if (result.outcome == SearchOutcome::Failed) return kExitFailure;
    if (!options.quiet) {
        std::fprintf(outputs.summary, "%s\nFound: %d file(s).\n",
                     result.outcome == SearchOutcome::Stopped ? "Stopped." : "Operation finished.",
                     g_filesFound);
        if (options.minSize || options.maxSize) {
            std::fprintf(outputs.summary, "Left out: %d file(s) outside the size range.\n",
                         result.filesLeftOut);
        }
        std::fflush(outputs.summary);
    }
    if (StopExitStatus() != 0) return StopExitStatus();
    if (result.outcome == SearchOutcome::Stopped) return kExitStopped;
    return reported ? 0 : kExitFailure;
}

int Search(int argc, char** argv, const CliOptions& options, CliHost& host,
           const std::string& catalogue) {
    std::string error = SelectRows(options, host.rows());
    if (!error.empty()) return UsageError(error);
    // From here a stop request ends the search as Cancel does, with its records written:
    // already while the source is opened, which for a container reads its tables (and maps
    // a Mode 2 CD image's sectors), the search then stopping at its start.
    InstallStopHandlers();
    Preparation prepared;
    if (int status = CheckPaths(options, host, catalogue, prepared); status != kGoOn) return status;
    if (int status = RefuseReportsOverOtherPaths(options, catalogue, prepared); status != kGoOn) {
        return status;
    }
    // The file systems of the disk the source holds, read through its logical bytes.
    SourceLayout layout;
    if (!ReadSourceLayout(options, host, prepared.source->Handle(), layout)) {
        return StopExitStatus() != 0 ? StopExitStatus() : kExitFailure;
    }
    SearchOutputs outputs;
    if (!OpenOutputs(options, host, outputs)) return kExitFailure;
    if (!CreateDestination(options, prepared)) return kExitFailure;
    const SearchRequest request = MakeRequest(options, host, outputs, prepared, layout.layout.get());
    outputs.fanOut.Begin(
        Describe(argc, argv, options, host, catalogue, request, prepared, layout.layout.get()));
    g_filesFound = 0;
    g_scanRunning = 1;
    const auto started = std::chrono::steady_clock::now();
    SearchResult result = RunSearch(host, request);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    host.ClearProgress();
    g_scanRunning = 0;
    const int status = FinishSearch(result, elapsed, options, catalogue, outputs);
    StopRecordsWritten();
    return status;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    CliOptions options;
    std::string error = ParseCliOptions(argc, argv, options);
    if (!error.empty()) return UsageError(error);
    if (options.action != CliAction::Search && options.action != CliAction::List) {
        return ShowInformation(options.action);
    }
#ifndef VANTRELO_WITH_DFXML
    if (!options.dfxmlPath.empty()) return UsageError("--dfxml is not available in this build");
#endif
    CliHost host(stderr, ErrorsGoToATerminal());
    std::string catalogue;
    if (int status = LoadCatalogue(options, host, catalogue); status != kGoOn) return status;
    if (options.action == CliAction::List) return ListKinds(host, catalogue);
    return Search(argc, argv, options, host, catalogue);
}

}  // namespace vantrelo
