#include "engine/scan_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <system_error>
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
#include "engine/multi_signature_search.h"
#include "engine/output_naming.h"
#include "engine/search_request.h"
#include "engine/signature_search.h"
#include "engine/size_resolution.h"
#include "engine/window_read_ahead.h"
#include "engine/written_ranges.h"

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
    // What has been written of each extension that a row passing over inner hits has; a hit
    // of such a row inside a file of its extension, this row's or an earlier one's, is not a
    // file of its own.
    std::map<std::string, WrittenRanges> written;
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
    StopFlag& StopRequested() override { return inner_.StopRequested(); }
    void SetReadProgress(std::uint64_t bytesRead, std::uint64_t sourceBytes, int kinds) override {
        inner_.SetReadProgress(bytesRead, sourceBytes, kinds);
    }

    std::string lastMessage;

  private:
    Host& inner_;
};

// One kind of a search, with everything its own pass keeps from hit to hit.
struct KindScan {
    int row = 0;
    SignaturePattern pattern;
    StructureWalker walker = nullptr;
    SignatureSearch search;
    ProbeBuffers* probes = nullptr;
    int fileCounter = 0;
    // One past the last byte of the file this kind's previous hit wrote.
    std::uint64_t writtenEnd = 0;
    HitContext hit;
};

// Compiles row's kind. Returns an empty text, or the refusal's message (not yet shown).
std::string PrepareKind(int row, KindScan& kind) {
    const FormatDefinition& entry = FormatTable[row];
    kind.row = row;
    std::string refusal = CompileSignature(entry, kind.pattern);
    if (!refusal.empty()) return refusal;
    if (kind.pattern.structure[0] != '\0') {
        kind.walker = FindStructureWalker(kind.pattern.structure);
        if (kind.walker == nullptr) return UnknownStructureMessage(entry);
    }
    PrepareSignatureSearch(kind.pattern, kind.search);
    return {};
}

void Refuse(Host& dialog, const std::string& message, int row, SearchContext& context) {
    dialog.ShowMessage(message.c_str(), kTitleError, MessageIcon::Error, MessageOwner::Dialog);
    dialog.StopRequested() = 1;
    context.failedStep = FailedStep::Definition;
    context.failedRow = row;
}

// Names, sizes and writes (or gives back) the hit at p of the window. 0: the scan goes on;
// 1: writing failed, reported, and the search must stop.
int ProcessHit(Host& dialog, KindScan& kind, std::uint32_t p, const char16_t* destinationPath,
               CopyBlock& copy, SearchContext& context) {
    HitContext& hit = kind.hit;
    hit.hitIndex = p;
    hit.hitOffset = hit.windowStart + p;
    if (kind.pattern.skipInnerHits && hit.hitOffset < kind.writtenEnd) return 0;
    const auto written = context.written.find(kind.pattern.extension);
    if (kind.pattern.skipInnerHits && written != context.written.end() &&
        written->second.Contains(hit.hitOffset)) {
        return 0;
    }
    int& fileCounter = kind.fileCounter;
    ++fileCounter;
    ++g_filesFound;
    char16_t outputPath[kPathUnits];
    ChooseOutputPath(destinationPath, fileCounter, kind.pattern.extension, outputPath);
    HitRecord record;
    record.row = kind.row;
    record.extension = kind.pattern.extension;
    record.offset = hit.hitOffset;
    record.sizing = SizeHit(hit, kind.walker);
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
        SearchObserver* bytesTo = context.observer != nullptr && context.observer->WantsBytes()
                                      ? context.observer
                                      : nullptr;
        if (ExtractHit(dialog, hit, outputPath, sizing.size, fileCounter, copy, &copied, bytesTo) !=
            0) {
            context.failedStep =
                copied.createFailed ? FailedStep::CreateOutput : FailedStep::WriteOutput;
            context.failedRow = kind.row;
            context.errorNumber = copied.errorNumber;
            context.failedPath.assign(outputPath, PathUnitsLength(outputPath));
            return 1;
        }
        record.written = sizing.size > 0;
        record.outputPath = record.written ? outputPath : nullptr;
        record.bytesWritten = copied.bytesWritten;
        record.cutByStop = copied.cutByStop;
    }
    if (record.written) {
        record.holdsUnreadBytes = context.readErrors.Overlaps(hit.hitOffset, record.bytesWritten);
        ++context.filesWritten;
        context.bytesWritten += record.bytesWritten;
        kind.writtenEnd = hit.hitOffset + static_cast<std::uint64_t>(sizing.size);
        if (written != context.written.end()) written->second.Add(hit.hitOffset, kind.writtenEnd);
    }
    if (context.observer != nullptr) context.observer->OnHit(record);
    return 0;
}

struct FreeProbeBuffers {
    void operator()(ProbeBuffers* buffers) const { std::free(buffers); }
};
using OwnProbeBuffers = std::unique_ptr<ProbeBuffers, FreeProbeBuffers>;

// Reads the source once for the given kinds. In each window the kinds take their hits in
// the order given, each kind's in position order, each with its own numbering, size-rule
// blocks and skip state, so that every kind's files are what its own pass would write.
// 0: the search may go on; 1: it must stop (reported).
int ScanKinds(Host& dialog, std::vector<KindScan>& kinds, const char16_t* sourcePath,
              const char16_t* destinationPath, SearchContext& context, int workers = 0) {
    char status[64];
    if (kinds.size() == 1) {
        std::snprintf(status, sizeof status, "Searching *.%s files...",
                      FormatTable[kinds[0].row].extension);
    } else {
        std::snprintf(status, sizeof status, "Searching %zu kinds of files...", kinds.size());
    }
    dialog.SetStatusText(status);

    FileHandle source = OpenExistingForReading(sourcePath);
    if (!source.IsOpen()) {
        context.failedStep = FailedStep::OpenSource;
        context.failedRow = kinds[0].row;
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

    ScanBuffers& buffers = ClearedScanBuffers();
    ScanWindow& window = buffers.window;
    window.start = 0;
    window.length = kWindowSize;
    // A kind alone uses the shared blocks; several each get blocks of their own, zeros as a
    // pass of its own would find them (untouched pages of a large calloc cost no memory).
    std::vector<OwnProbeBuffers> ownProbes;
    std::vector<const SignatureSearch*> searches;
    for (KindScan& kind : kinds) {
        if (kinds.size() == 1) {
            kind.probes = &buffers.probes;
        } else {
            ownProbes.emplace_back(
                static_cast<ProbeBuffers*>(std::calloc(1, sizeof(ProbeBuffers))));
            if (ownProbes.back() == nullptr) throw std::bad_alloc();
            kind.probes = ownProbes.back().get();
        }
        kind.fileCounter = 0;
        kind.writtenEnd = 0;
        HitContext& hit = kind.hit;
        hit = HitContext{};
        hit.source = source;
        hit.sourceSize = sourceSize;
        hit.window = window.data;
        hit.extension = kind.pattern.extension;
        hit.useBuiltInRule = kind.pattern.useBuiltInRule;
        hit.sizeOffset = kind.pattern.sizeOffset;
        hit.buffers = kind.probes;
        hit.host = &dialog;
        searches.push_back(&kind.search);
    }
    const int kindCount = static_cast<int>(kinds.size());
    MultiSignatureSearch search;
    search.Prepare(searches);
    // Ended before the source is closed: its workers read from it.
    std::unique_ptr<WindowReadAhead> ahead;
    if (workers > 0 && sourceSize > kWindowSize) {
        try {
            ahead = std::make_unique<WindowReadAhead>(source, sourceSize, search, workers);
        } catch (const std::system_error&) {
            // No thread to be had: the scan reads each window itself.
        }
    }
    const auto finish = [&](int result) {
        ahead.reset();
        CloseFile(source);
        return result;
    };

    for (;;) {
        dialog.SetProgress(ProgressPercent(window.start, sourceSize));
        dialog.SetReadProgress(window.start, sourceSize, kindCount);
        PumpMessages(dialog);
        if (window.start + window.length > sourceSize) {
            window.length = static_cast<std::uint32_t>(sourceSize - window.start);
        }
        const std::uint8_t* data = window.data;
        const SearchedWindow* searched = nullptr;
        if (ahead) {
            searched = &ahead->Next();
            data = searched->data;
            for (const ByteRange& range : searched->readErrors.Ranges()) {
                context.readErrors.Add(range.offset, range.length);
            }
        } else {
            // Clearing only what the read leaves untouched gives the same window as clearing
            // all of it first: the bytes past the data read as 00.
            std::size_t delivered = ReadFileAt(source, window.start, window.data, window.length);
            std::memset(window.data + delivered, 0, sizeof window.data - delivered);
        }

        // A window read ahead comes with its hits listed, unless it has too many to list.
        const bool listed = searched != nullptr && !searched->tooManyHits;
        if (window.length >= static_cast<std::uint32_t>(kSignatureLength)) {
            if (!listed) search.SearchWindow(data, window.length);
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                KindScan& kind = kinds[k];
                kind.hit.window = data;
                kind.hit.windowStart = window.start;
                kind.hit.windowLength = window.length;
                if (listed) {
                    for (std::size_t h = searched->begin[k]; h < searched->begin[k + 1]; ++h) {
                        if (ProcessHit(dialog, kind, searched->hits[h], destinationPath,
                                       buffers.copy, context) != 0) {
                            return finish(1);
                        }
                    }
                    continue;
                }
                for (std::uint32_t p = search.NextHit(k, 0); p < window.length;
                     p = search.NextHit(k, p + 1)) {
                    if (ProcessHit(dialog, kind, p, destinationPath, buffers.copy, context) != 0) {
                        return finish(1);
                    }
                }
            }
        }
        if (dialog.StopRequested() == 1) return finish(0);
        window.start += window.length;
        if (window.start >= sourceSize) {
            dialog.SetReadProgress(sourceSize, sourceSize, kindCount);
            return finish(0);
        }
    }
}

// Each kind in a pass of its own, in row order.
int SearchPerKind(Host& dialog, const SearchRequest& request, SearchContext& context) {
    for (int row : request.rows) {
        if (dialog.StopRequested() != 0) break;
        std::vector<KindScan> kinds(1);
        std::string refusal = PrepareKind(row, kinds[0]);
        if (!refusal.empty()) {
            Refuse(dialog, refusal, row, context);
            return 1;
        }
        if (ScanKinds(dialog, kinds, request.sourcePath, request.destinationPath, context) != 0) {
            return 1;
        }
    }
    return 0;
}

// All kinds in one read. A row whose extension an earlier row already has waits for a later
// read (its names pass over the earlier row's files, as they would after that row's pass);
// the rows before an invalid one are searched, then it ends the search.
int SearchInOneRead(Host& dialog, const SearchRequest& request, SearchContext& context) {
    std::vector<KindScan> prepared;
    std::vector<std::size_t> readOf;
    std::string refusal;
    int refusedRow = -1;
    for (int row : request.rows) {
        KindScan kind;
        refusal = PrepareKind(row, kind);
        if (!refusal.empty()) {
            refusedRow = row;
            break;
        }
        std::size_t read = 0;
        for (const KindScan& earlier : prepared) {
            if (std::strcmp(earlier.pattern.extension, kind.pattern.extension) == 0) ++read;
        }
        prepared.push_back(kind);
        readOf.push_back(read);
    }
    const int workers = request.readAheadWorkers < 0 ? WindowReadAhead::WorkersForThisMachine()
                                                     : request.readAheadWorkers;
    for (std::size_t read = 0;; ++read) {
        std::vector<KindScan> kinds;
        for (std::size_t i = 0; i < prepared.size(); ++i) {
            if (readOf[i] == read) kinds.push_back(prepared[i]);
        }
        if (kinds.empty()) break;
        if (dialog.StopRequested() != 0) return 0;
        if (ScanKinds(dialog, kinds, request.sourcePath, request.destinationPath, context,
                      workers) != 0) {
            return 1;
        }
    }
    if (!refusal.empty() && dialog.StopRequested() == 0) {
        Refuse(dialog, refusal, refusedRow, context);
        return 1;
    }
    return 0;
}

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
    for (int row : request.rows) {
        SignaturePattern pattern;
        if (row >= 0 && row < kFormatTableCapacity &&
            CompileSignature(FormatTable[row], pattern).empty() && pattern.skipInnerHits) {
            context.written[pattern.extension];
        }
    }
    int failed = 0;
    if (PathUnitsLength(request.destinationPath) > static_cast<std::size_t>(kMaxDestinationUnits)) {
        char message[128];
        std::snprintf(message, sizeof message, kPathTooLong, kDestinationPathName,
                      kMaxDestinationUnits);
        dialog.ShowMessage(message, kTitleError, MessageIcon::Error, MessageOwner::Dialog);
        failed = 1;
    } else if (request.mode == SearchMode::OneRead) {
        failed = SearchInOneRead(dialog, request, context);
    } else {
        failed = SearchPerKind(dialog, request, context);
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
    } else if (dialog.StopRequested() != 0) {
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
    std::vector<KindScan> kinds(1);
    std::string refusal = PrepareKind(row, kinds[0]);
    if (!refusal.empty()) {
        Refuse(dialog, refusal, row, context);
        return 1;
    }
    return ScanKinds(dialog, kinds, sourcePath, destinationPath, context);
}

}  // namespace vantrelo
