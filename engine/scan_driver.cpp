#include "engine/scan_driver.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "catalogue/compile_signature.h"
#include "catalogue/format_table.h"
#include "core/file_services.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/path_text.h"
#include "core/scan_window.h"
#include "engine/extraction_writer.h"
#include "engine/output_naming.h"
#include "engine/search_request.h"
#include "engine/signature_search.h"
#include "engine/size_resolution.h"

namespace vantrelo {
namespace {

// Everything one kind's scan reads into, set up once per kind.
struct ScanBuffers {
    ScanWindow window;
    CopyBlock copy;
    ProbeBuffers probes;
};

// The buffers for a kind's scan, all zeros as a fresh set would be. One set serves every
// kind: with a heap block per kind, glibc did not reuse the freed (over-aligned) block for
// the next kind, and a search's memory grew by some 320 KiB per kind. Searches never run
// at the same time, nor inside one another.
ScanBuffers& ClearedScanBuffers() {
    static ScanBuffers buffers;
    std::memset(buffers.window.data, 0, sizeof buffers.window.data);
    std::memset(buffers.copy.data, 0, sizeof buffers.copy.data);
    static_assert(std::is_trivial_v<ProbeBuffers>);
    std::memset(&buffers.probes, 0, sizeof buffers.probes);
    return buffers;
}

std::string UnknownStructureMessage(const FormatDefinition& entry) {
    std::string known;
    for (std::size_t i = 0; const char* name = StructureName(i); ++i) {
        known += known.empty() ? "" : ", ";
        known += name;
    }
    return std::string("The kind [") + entry.extension + "] names the structure '" +
           entry.structure + "', which is not known. Known structures: " + known + ".";
}

// What one search carries from kind to kind: what the request asks beyond the scan itself,
// and what has come of it so far.
struct SearchContext {
    SearchObserver* observer = nullptr;
    bool dryRun = false;
    int filesWritten = 0;
    std::uint64_t bytesWritten = 0;
    // Every kind's reads of the source write their failures here.
    ReadErrorLog readErrors;
    FailedStep failedStep = FailedStep::None;
    int failedRow = -1;
    int errorNumber = 0;
    std::u16string failedPath;
};

// Passes everything on to the front end's host and keeps the last message it was asked to
// show, which is the failure's message when a search fails.
class MessageKeepingHost : public Host {
  public:
    explicit MessageKeepingHost(Host& inner) : inner_(inner) {}
    void ShowMessage(const char* text, const char* title, MessageIcon icon,
                     MessageOwner owner) override {
        lastMessage = text;
        inner_.ShowMessage(text, title, icon, owner);
    }
    void SetStatusText(const char* text) override { inner_.SetStatusText(text); }
    void SetProgress(int percent) override { inner_.SetProgress(percent); }
    void PumpMessages() override { inner_.PumpMessages(); }
    int ListRowCount() override { return inner_.ListRowCount(); }
    bool IsRowSelected(int row) override { return inner_.IsRowSelected(row); }
    void InsertListRow(int row, const char* extension, FormatCategory category, const char* type,
                       const char* name) override {
        inner_.InsertListRow(row, extension, category, type, name);
    }
    void EndDialog(int result) override { inner_.EndDialog(result); }

    std::string lastMessage;

  private:
    Host& inner_;
};

int ScanKind(Host& dialog, int row, const char16_t* sourcePath, const char16_t* destinationPath,
             SearchContext& context);

}  // namespace

std::vector<int> SelectedRows(Host& dialog) {
    std::vector<int> rows;
    int count = dialog.ListRowCount();
    if (count > kFormatTableCapacity) count = kFormatTableCapacity;
    for (int row = 0; row < count; ++row) {
        if (dialog.IsRowSelected(row)) rows.push_back(row);
    }
    return rows;
}

SearchResult RunSearch(Host& frontEnd, const SearchRequest& request) {
    MessageKeepingHost dialog(frontEnd);
    SearchResult result;
    SearchContext context;
    context.observer = request.observer;
    context.dryRun = request.dryRun;
    int failed = 0;
    if (PathUnitsLength(request.destinationPath) > static_cast<std::size_t>(kMaxDestinationUnits)) {
        char message[128];
        std::snprintf(message, sizeof message, kPathTooLong, kDestinationPathName,
                      kMaxDestinationUnits);
        dialog.ShowMessage(message, kTitleError, MessageIcon::Error, MessageOwner::Dialog);
        failed = 1;
    }
    for (std::size_t i = 0; failed == 0 && i < request.rows.size(); ++i) {
        if (g_stopRequested != 0) break;
        failed =
            ScanKind(dialog, request.rows[i], request.sourcePath, request.destinationPath, context);
    }
    result.filesWritten = context.filesWritten;
    result.bytesWritten = context.bytesWritten;
    result.readErrors = context.readErrors.Ranges();
    if (failed != 0) {
        result.outcome = SearchOutcome::Failed;
        result.message = dialog.lastMessage;
        result.failedStep = context.failedStep;
        result.failedRow = context.failedRow;
        result.errorNumber = context.errorNumber;
        result.failedPath = context.failedPath;
    } else if (g_stopRequested != 0) {
        result.outcome = SearchOutcome::Stopped;
    }
    return result;
}

int ProgressPercent(unsigned long long windowStart, unsigned long long sourceSize) {
    return static_cast<int>(static_cast<double>(windowStart) /
                            (static_cast<double>(sourceSize) * 0.01));
}

int ScanSelectedFormats(Host& dialog, const char16_t* sourcePath, const char16_t* destinationPath) {
    SearchRequest request;
    request.sourcePath = sourcePath;
    request.destinationPath = destinationPath;
    request.rows = SelectedRows(dialog);
    request.mode = SearchMode::PerKind;
    return RunSearch(dialog, request).outcome == SearchOutcome::Failed ? 1 : 0;
}

int ScanForFormat(Host& dialog, int row, const char16_t* sourcePath,
                  const char16_t* destinationPath) {
    SearchContext context;
    return ScanKind(dialog, row, sourcePath, destinationPath, context);
}

namespace {

int ScanKind(Host& dialog, int row, const char16_t* sourcePath, const char16_t* destinationPath,
             SearchContext& context) {
    const FormatDefinition& entry = FormatTable[row];
    SignaturePattern pattern;
    std::string refusal = CompileSignature(entry, pattern);
    if (!refusal.empty()) {
        dialog.ShowMessage(refusal.c_str(), kTitleError, MessageIcon::Error, MessageOwner::Dialog);
        g_stopRequested = 1;
        context.failedStep = FailedStep::Definition;
        context.failedRow = row;
        return 1;
    }

    StructureWalker walker = nullptr;
    if (pattern.structure[0] != '\0') {
        walker = FindStructureWalker(pattern.structure);
        if (walker == nullptr) {
            std::string message = UnknownStructureMessage(entry);
            dialog.ShowMessage(message.c_str(), kTitleError, MessageIcon::Error,
                               MessageOwner::Dialog);
            g_stopRequested = 1;
            context.failedStep = FailedStep::Definition;
            context.failedRow = row;
            return 1;
        }
    }

    char status[64];
    std::snprintf(status, sizeof status, "Searching *.%s files...", entry.extension);
    dialog.SetStatusText(status);

    FileHandle source = OpenExistingForReading(sourcePath);
    if (!source.IsOpen()) {
        context.failedStep = FailedStep::OpenSource;
        context.failedRow = row;
        context.errorNumber = LastFileError();
        dialog.ShowMessage(kCouldNotReadSource, kTitleProgram, MessageIcon::Error,
                           MessageOwner::Dialog);
        return 1;
    }
    source.readErrors = &context.readErrors;
    const std::uint64_t sourceSize = GetFileSize64(source);
    if (sourceSize == 0) {
        CloseFile(source);
        return 0;
    }

    SignatureSearch search;
    PrepareSignatureSearch(pattern, search);
    ScanBuffers& buffers = ClearedScanBuffers();
    ScanWindow& window = buffers.window;
    window.start = 0;
    window.length = kWindowSize;
    int fileCounter = 0;
    char16_t outputPath[kPathUnits];

    HitContext hit;
    hit.source = source;
    hit.sourceSize = sourceSize;
    hit.window = window.data;
    hit.extension = pattern.extension;
    hit.useBuiltInRule = pattern.useBuiltInRule;
    hit.sizeOffset = pattern.sizeOffset;
    hit.buffers = &buffers.probes;
    hit.host = &dialog;
    // One past the last byte of the file this kind's previous hit wrote.
    std::uint64_t writtenEnd = 0;

    for (;;) {
        dialog.SetProgress(ProgressPercent(window.start, sourceSize));
        PumpMessages(dialog);
        if (window.start + window.length > sourceSize) {
            window.length = static_cast<std::uint32_t>(sourceSize - window.start);
        }
        // Clearing only what the read leaves untouched gives the same window as clearing
        // all of it first: the bytes past the data read as 00.
        std::size_t delivered = ReadFileAt(source, window.start, window.data, window.length);
        std::memset(window.data + delivered, 0, sizeof window.data - delivered);

        if (window.length >= static_cast<std::uint32_t>(kSignatureLength)) {
            hit.windowStart = window.start;
            hit.windowLength = window.length;
            for (std::uint32_t p = FindNextMatch(search, window.data, 0, window.length);
                 p < window.length; p = FindNextMatch(search, window.data, p + 1, window.length)) {
                hit.hitIndex = p;
                hit.hitOffset = window.start + p;
                if (pattern.skipInnerHits && hit.hitOffset < writtenEnd) continue;
                ++fileCounter;
                ++g_filesFound;
                ChooseOutputPath(destinationPath, fileCounter, pattern.extension, outputPath);
                HitRecord record;
                record.row = row;
                record.extension = pattern.extension;
                record.offset = hit.hitOffset;
                record.sizing = SizeHit(hit, walker);
                const HitSizing& sizing = record.sizing;
                if (sizing.reason == NoFileReason::StructureDoesNotHold ||
                    sizing.reason == NoFileReason::Stopped) {
                    // Nothing of the destination is touched for a hit that is not a file.
                    --fileCounter;
                    --g_filesFound;
                } else if (context.dryRun) {
                    if (sizing.size > 0) {
                        record.written = true;
                        record.outputPath = outputPath;
                        record.bytesWritten = static_cast<std::uint64_t>(sizing.size);
                    } else {
                        --fileCounter;
                        --g_filesFound;
                    }
                } else {
                    ExtractionReport copied;
                    SearchObserver* bytesTo =
                        context.observer != nullptr && context.observer->WantsBytes()
                            ? context.observer
                            : nullptr;
                    if (ExtractHit(dialog, hit, outputPath, sizing.size, fileCounter, buffers.copy,
                                   &copied, bytesTo) != 0) {
                        context.failedStep = copied.createFailed ? FailedStep::CreateOutput
                                                                 : FailedStep::WriteOutput;
                        context.failedRow = row;
                        context.errorNumber = copied.errorNumber;
                        context.failedPath.assign(outputPath, PathUnitsLength(outputPath));
                        CloseFile(source);
                        return 1;
                    }
                    record.written = sizing.size > 0;
                    record.outputPath = record.written ? outputPath : nullptr;
                    record.bytesWritten = copied.bytesWritten;
                    record.cutByStop = copied.cutByStop;
                }
                if (record.written) {
                    record.holdsUnreadBytes =
                        context.readErrors.Overlaps(hit.hitOffset, record.bytesWritten);
                    ++context.filesWritten;
                    context.bytesWritten += record.bytesWritten;
                    writtenEnd = hit.hitOffset + static_cast<std::uint64_t>(sizing.size);
                }
                if (context.observer != nullptr) context.observer->OnHit(record);
            }
        }
        if (g_stopRequested == 1) {
            CloseFile(source);
            return 0;
        }
        window.start += window.length;
        if (window.start >= sourceSize) {
            CloseFile(source);
            return 0;
        }
    }
}

}  // namespace

}  // namespace vantrelo
