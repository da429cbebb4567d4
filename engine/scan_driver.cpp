// The search itself: the kinds' passes or the one read, window by window, each hit named,
// sized and written (RunSearch, engine/search_request.h).
#include "engine/search_request.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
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
#include "engine/hit_processing.h"
#include "engine/inside_search.h"
#include "engine/kind_scan.h"
#include "engine/multi_signature_search.h"
#include "engine/output_naming.h"
#include "engine/pending_looks.h"
#include "engine/signature_search.h"
#include "engine/size_resolution.h"
#include "engine/window_read_ahead.h"
#include "engine/window_reading.h"
#include "probes/first_look.h"

namespace vantrelo {
namespace {

// The progress shown before reading the window that starts at windowStart: the share of the
// source before it, so the bar stays below 100 while the search runs.
int ProgressPercent(unsigned long long windowStart, unsigned long long sourceSize) {
    return static_cast<int>(static_cast<double>(windowStart) /
                            (static_cast<double>(sourceSize) * 0.01));
}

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

// "Searching *.BMP files..." for one kind, with the extension its files get as the
// catalogue writes it; "Searching 12 kinds of files..." for several.
void ShowWhatIsSearched(Host& dialog, const std::vector<KindScan>& kinds) {
    char status[64];
    if (kinds.size() == 1) {
        const FormatDefinition& entry = FormatTable[kinds[0].row];
        std::snprintf(status, sizeof status, "Searching *.%s files...",
                      entry.fileextension[0] != '\0' ? entry.fileextension : entry.extension);
    } else {
        std::snprintf(status, sizeof status, "Searching %zu kinds of files...", kinds.size());
    }
    dialog.SetStatusText(status);
}

struct FreeProbeBuffers {
    void operator()(ProbeBuffers* buffers) const { std::free(buffers); }
};
using OwnProbeBuffers = std::unique_ptr<ProbeBuffers, FreeProbeBuffers>;

void PumpWhileWaiting(void* dialog) {
    PumpMessages(*static_cast<Host*>(dialog));
}

// The stretches of the source a request searches: hits that start in them, windows laid
// from each one's start.
WindowPlan PlanWindows(const SearchRequest& request, std::uint64_t sourceSize) {
    return WindowPlan(sourceSize,
                      StretchesToSearch(sourceSize, request.rangeOffset, request.rangeLength,
                                        request.ranges ? &*request.ranges : nullptr));
}

// The hits the threads reading ahead listed for kind k (sized ahead where the kind is), each
// with the look for a second piece its walk left, which goes on as the scan reads on; looks
// walks with rising hits over the window's looks. 0 or 1 as ProcessHit gives.
int HandleListed(Host& dialog, KindScan& kind, std::size_t k, const SearchedWindow& listed,
                 std::size_t& looks, std::size_t& walks, SearchContext& context) {
    kind.refusedUntold += listed.refused[k];
    std::size_t cursor = 0;
    for (std::size_t h = listed.begin[k]; h < listed.begin[k + 1]; ++h) {
        HitSizing sizing;
        if (kind.sizedAhead) sizing = listed.SizingOf(h, cursor);
        std::unique_ptr<DeferredLook> look;
        while (looks < listed.looks.size() && listed.looks[looks].first < h) ++looks;
        if (looks < listed.looks.size() && listed.looks[looks].first == h) {
            look = std::move(listed.looks[looks].second);
        }
        std::shared_ptr<LongWalk> walk;
        while (walks < listed.walks.size() && listed.walks[walks].first < h) ++walks;
        if (walks < listed.walks.size() && listed.walks[walks].first == h) {
            walk = std::move(listed.walks[walks].second);
        }
        if (ProcessHit(dialog, kind, listed.hits[h], kind.sizedAhead ? &sizing : nullptr, context,
                       std::move(look), std::move(walk)) != 0) {
            return 1;
        }
    }
    return 0;
}

// Hands each hit of the window to its kind, kinds in the order given, each kind's hits in
// position order. listed: the hits the threads reading ahead found (and sized, for the kinds
// sized ahead); null: search the window here. 0 or 1 as ProcessHit gives.
int HandleWindow(Host& dialog, std::vector<KindScan>& kinds, const SearchedWindow* listed,
                 MultiSignatureSearch& search, const ScanWindow& window, const std::uint8_t* data,
                 SearchContext& context) {
    if (listed == nullptr) search.SearchWindow(data, window.length, window.held);
    std::size_t looks = 0;
    std::size_t walks = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        KindScan& kind = kinds[k];
        kind.hit.window = data;
        kind.hit.windowStart = window.start;
        kind.hit.windowLength = window.length;
        kind.hit.windowHeld = window.held;
        if (listed != nullptr) {
            if (HandleListed(dialog, kind, k, *listed, looks, walks, context) != 0) return 1;
            continue;
        }
        for (std::uint32_t p = search.NextHit(k, 0); p < window.length;
             p = search.NextHit(k, p + 1)) {
            if (ProcessHit(dialog, kind, p, nullptr, context) != 0) return 1;
        }
        kind.refusedUntold += search.Refused(k);
    }
    return 0;
}

// The scan's own window, for walks on its thread where no thread reads ahead.
class OwnWindow final : public HeldBytes {
  public:
    explicit OwnWindow(const ScanWindow& window) : window_(window) {}
    const std::uint8_t* At(std::uint64_t offset, std::uint64_t& count) const override {
        count = 0;
        if (offset < window_.start || offset - window_.start >= window_.held) return nullptr;
        count = window_.held - (offset - window_.start);
        return window_.data + (offset - window_.start);
    }

  private:
    const ScanWindow& window_;
};

// Where the observer does not want each hit that is no file, the search refuses most of them
// as it finds them: by the first look of their walkers, for the kinds whose every hit is a
// file of its own (not those that pass over hits inside their files, which must first know
// whether a hit is one).
void RefuseAtFirstLook(const std::vector<KindScan>& kinds, const SearchContext& context,
                       MultiSignatureSearch& search) {
    if (context.tellEachRefused) return;
    std::vector<FirstLookRule> rules(kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const FirstLook* look = kinds[k].walker != nullptr && !kinds[k].pattern.skipInnerHits
                                    ? FindFirstLook(kinds[k].walker)
                                    : nullptr;
        if (look != nullptr) rules[k] = {look->mayHold, look->count, kinds[k].pattern.signatureAt};
    }
    search.RefuseAtFirstLook(std::move(rules));
}

// Tells the observer how many hits of each kind were no file of its format, where they were
// counted rather than told.
void TellRefused(std::vector<KindScan>& kinds, SearchContext& context) {
    for (KindScan& kind : kinds) {
        if (kind.refusedUntold > 0 && context.observer != nullptr) {
            context.observer->OnRefusedHits({kind.row, kind.pattern.extension,
                                             NoFileReason::StructureDoesNotHold,
                                             kind.refusedUntold});
        }
        kind.refusedUntold = 0;
    }
}

// Gives kind what its read needs: its size-rule blocks (a kind alone uses the shared ones;
// several each get blocks of their own, zeros as a pass of its own would find them, when
// their size rules keep anything from hit to hit in them; a walk keeps nothing there: every
// walk reads through the one shared block), its hit's context, and the files its hits may
// lie inside. Returns how the threads reading ahead may size its hits.
AheadKind SetUpKind(KindScan& kind, bool alone, FileHandle source, const WindowPlan& plan,
                    ScanBuffers& buffers, std::vector<OwnProbeBuffers>& ownProbes, Host& dialog,
                    const SearchRequest& request, SearchContext& context) {
    if (alone || kind.walker != nullptr) {
        kind.probes = &buffers.probes;
    } else {
        ownProbes.emplace_back(static_cast<ProbeBuffers*>(std::calloc(1, sizeof(ProbeBuffers))));
        if (ownProbes.back() == nullptr) throw std::bad_alloc();
        kind.probes = ownProbes.back().get();
    }
    for (int& counter : kind.fileCounters) counter = 0;
    kind.writtenEnd = 0;
    kind.heldHits.clear();
    kind.refusedUntold = 0;
    HitContext& hit = kind.hit;
    hit = HitContext{};
    hit.source = source;
    hit.sourceSize = plan.SourceSize();
    hit.window = buffers.window.data;
    hit.extension = kind.pattern.extension;
    hit.useBuiltInRule = kind.pattern.useBuiltInRule;
    hit.sizeOffset = kind.pattern.sizeOffset;
    hit.buffers = kind.probes;
    hit.walkBlock = buffers.probes.structure;
    hit.host = &dialog;
    hit.rejoin = request.rejoin;
    // The files a hit of this kind may lie inside: its own and those of the rows before it
    // with its extension, as their passes would have written them by its own.
    kind.files = nullptr;
    kind.insideOf.clear();
    for (auto& [row, files] : context.written) {
        if (row == kind.row) kind.files = &files.ranges;
        if (kind.pattern.skipInnerHits && row <= kind.row &&
            files.extension == kind.pattern.extension) {
            kind.insideOf.push_back(&files.ranges);
        }
    }
    // A walk depends on the source's bytes alone; one that may fall inside an earlier file of
    // its kind waits for the scan to know whether it does, unless it is cheap to walk anyway.
    if (kind.walker == nullptr ||
        (kind.pattern.skipInnerHits && !WalkedAheadOfInnerHits(kind.walker))) {
        return {};
    }
    return AheadKind{kind.walker, kind.pattern.extension, kind.pattern.signatureAt, request.rejoin,
                     kind.pattern.skipInnerHits};
}

// Threads that read, search and size the windows ahead of the scan, or none (none asked,
// one window, or no thread to be had: the scan then reads each window itself).
std::unique_ptr<WindowReadAhead> StartReadAhead(FileHandle source, const WindowPlan& plan,
                                                const MultiSignatureSearch& search, int workers,
                                                const std::vector<AheadKind>& ahead, Host& dialog,
                                                bool listRefused) {
    if (workers <= 0 || plan.WindowCount() <= 1) return nullptr;
    try {
        return std::make_unique<WindowReadAhead>(source, plan, search, workers, ahead,
                                                 &dialog.StopRequested(), listRefused);
    } catch (const std::system_error&) {
        return nullptr;
    }
}

// Takes the window at window.start, read ahead (with its hits listed, unless it has too many
// to list) or read here. Returns the listed window, or null; data points at its bytes.
const SearchedWindow* TakeWindow(WindowReadAhead* readAhead, FileHandle source,
                                 const WindowPlan& plan, ScanWindow& window,
                                 const std::uint8_t*& data, Host& dialog, SearchContext& context) {
    if (readAhead == nullptr) {
        window.held =
            ReadScanWindow(source, plan.SourceSize(), window.start, window.length, window.data);
        data = window.data;
        return nullptr;
    }
    const SearchedWindow& searched = readAhead->Next(PumpWhileWaiting, &dialog);
    data = searched.data;
    window.held = searched.held;
    for (const ByteRange& range : searched.readErrors.Ranges()) {
        context.readErrors.Add(range.offset, range.length);
    }
    return searched.tooManyHits ? nullptr : &searched;
}

// Which kinds the threads reading ahead size, and the windows the walks on the scan's thread
// take in place of reads.
void LendWindows(std::vector<KindScan>& kinds, const std::vector<AheadKind>& ahead, bool readAhead,
                 const HeldBytes* held) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        kinds[k].sizedAhead = readAhead && ahead[k].walker != nullptr;
        kinds[k].hit.held = held;
    }
}

// A hit found in a window may start as far before it as its kind's signature lies in its
// files: the source is done to that far before the next window.
std::uint32_t ReachBack(const std::vector<KindScan>& kinds) {
    std::uint32_t reachBack = 0;
    for (const KindScan& kind : kinds) {
        if (kind.pattern.signatureAt > reachBack) reachBack = kind.pattern.signatureAt;
    }
    return reachBack;
}

// Reads the plan's stretch of an open source once for the given kinds, window by window,
// and hands every hit to its kind; then writes the hits held for after the read. Each kind
// keeps its own numbering, size-rule blocks and skip state, so that its files are what its
// own pass would write. A search inside decoded data (inner) leaves the progress to the
// source's read. 0: the search may go on; 1: it must stop (reported).
int ScanOpenSource(Host& dialog, std::vector<KindScan>& kinds, FileHandle source,
                   const WindowPlan& plan, ScanBuffers& buffers, const SearchRequest& request,
                   SearchContext& context, int workers, bool inner) {
    context.copy = &buffers.copy;
    ScanWindow& window = buffers.window;
    std::vector<OwnProbeBuffers> ownProbes;
    std::vector<const SignatureSearch*> searches;
    std::vector<AheadKind> ahead;
    for (KindScan& kind : kinds) {
        ahead.push_back(SetUpKind(kind, kinds.size() == 1, source, plan, buffers, ownProbes, dialog,
                                  request, context));
        searches.push_back(&kind.search);
    }
    MultiSignatureSearch search;
    // Inside decoded data, the read's own compiled signatures: compiling them anew for each
    // stream cost milliseconds a stream.
    if (inner && context.prepared != nullptr && context.prepared->KindCount() == kinds.size()) {
        search.PrepareAsCopyOf(*context.prepared);
    } else {
        search.Prepare(searches);
        context.prepared = &search;
    }
    RefuseAtFirstLook(kinds, context, search);
    // Walks that decode streams and run long go on apart while their hits wait, except where
    // files are searched inside: those found there take their names as the scan meets them.
    const bool handOff = !inner && !request.decompress;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        ahead[k].handsOff =
            handOff && ahead[k].walker != nullptr && WalkDecodesStreams(ahead[k].walker);
        kinds[k].handsOff = ahead[k].handsOff;
    }
    // Ended before the source is closed: its workers read from it.
    std::unique_ptr<WindowReadAhead> readAhead =
        StartReadAhead(source, plan, search, workers, ahead, dialog, context.tellEachRefused);
    // Walks on the scan's thread take the windows read ahead of the current one too, or
    // the scan's own window.
    std::optional<WindowReadAhead::Held> held;
    if (readAhead != nullptr) held.emplace(*readAhead, 0);
    const OwnWindow own(window);
    LendWindows(kinds, ahead, readAhead != nullptr,
                held ? static_cast<const HeldBytes*>(&*held) : &own);
    // Looks for second pieces go on as the windows come; a search inside decoded data has its
    // own, and the read it lies in gets its own back after it.
    PendingLooks looks;
    PendingLooks* const outerLooks = context.looks;
    context.looks = request.rejoin || handOff ? &looks : nullptr;
    LongWalks* const outerWalks = context.longWalks;
    context.longWalks = readAhead != nullptr ? readAhead->LongWalksOf() : nullptr;
    const std::uint32_t reachBack = ReachBack(kinds);
    // Inside decoded data the offsets are the decoded data's: what the search is done with is
    // told by the read of the source alone.
    const auto doneTo = [&](std::uint64_t offset) {
        if (!inner && context.observer != nullptr) {
            context.observer->OnSourceDoneTo(offset > reachBack ? offset - reachBack : 0);
        }
    };
    // Where the windows taken so far end.
    std::uint64_t read = plan.Start();
    const auto finish = [&](int result) {
        if (result == 0 && looks.Finish(dialog, context) != 0) result = 1;
        // The hits that waited for looks are told: the source is done as far as it is read,
        // before the rows held for after the read.
        if (result == 0) doneTo(read);
        context.looks = outerLooks;
        context.longWalks = outerWalks;
        for (KindScan& kind : kinds) kind.hit.held = nullptr;
        readAhead.reset();
        TellRefused(kinds, context);
        if (result == 0 && WriteHeldHits(dialog, kinds, context) != 0) result = 1;
        if (!inner && context.observer != nullptr) context.observer->OnSourceDoneTo(UINT64_MAX);
        return result;
    };

    const int kindCount = static_cast<int>(kinds.size());
    const std::uint64_t bytes = plan.Bytes();
    for (std::uint64_t index = 0;; ++index) {
        const PlannedWindow planned = plan.WindowAt(index);
        if (!inner) {
            dialog.SetProgress(ProgressPercent(planned.bytesBefore, bytes));
            dialog.SetReadProgress(planned.bytesBefore, bytes, kindCount);
        }
        PumpMessages(dialog);
        window.start = planned.start;
        window.length = planned.length;
        const std::uint8_t* data = nullptr;
        const SearchedWindow* listed =
            TakeWindow(readAhead.get(), source, plan, window, data, dialog, context);
        if (held) held->MoveTo(index);
        if (plan.IsSearched(window.start, window.length) &&
            HandleWindow(dialog, kinds, listed, search, window, data, context) != 0) {
            return finish(1);
        }
        read = window.start + window.length;
        if (looks.Advance(dialog, context, read) != 0) return finish(1);
        doneTo(looks.DoneBefore(read));
        if (dialog.StopRequested() == 1) return finish(0);
        if (index + 1 == plan.WindowCount()) {
            if (!inner) dialog.SetReadProgress(bytes, bytes, kindCount);
            return finish(0);
        }
    }
}

// Reads the request's stretch of the source once for the given kinds (ScanOpenSource).
int ScanKinds(Host& dialog, std::vector<KindScan>& kinds, const SearchRequest& request,
              SearchContext& context, int workers) {
    ShowWhatIsSearched(dialog, kinds);
    std::unique_ptr<OpenedSource> ownSource;
    const OpenedSource* opened = request.source;
    if (opened == nullptr) {
        SourceOpening opening = OpenSource(request.sourcePath, request.sourceFormat);
        if (opening.source == nullptr) {
            context.failedStep = FailedStep::OpenSource;
            context.failedRow = kinds[0].row;
            context.errorNumber = opening.errorNumber;
            context.sourceFailure = opening.reason;
            dialog.ShowMessage(kCouldNotReadSource, kTitleProgram, MessageIcon::Error,
                               MessageOwner::Dialog);
            return 1;
        }
        ownSource = std::move(opening.source);
        opened = ownSource.get();
    }
    // The source's own handle, closed with it; every read through it logs its failures.
    FileHandle source = opened->Handle();
    source.readErrors = &context.readErrors;
    const WindowPlan plan = PlanWindows(request, opened->Size());
    int result = 0;
    if (plan.WindowCount() > 0) {
        context.kinds = &kinds;
        context.workers = workers;
        context.startsIn = request.ranges ? &plan : nullptr;
        result = ScanOpenSource(dialog, kinds, source, plan, ClearedScanBuffers(), request, context,
                                workers, false);
        context.startsIn = nullptr;
        context.prepared = nullptr;
    }
    return result;
}

// Each kind in a pass of its own, in row order.
int SearchPerKind(Host& dialog, const SearchRequest& request, SearchContext& context) {
    // What a pass finds inside compressed data is every selected kind's, found in the pass of
    // the kind of the stream that holds it.
    std::vector<KindScan> everyKind;
    if (request.decompress) {
        for (int row : request.rows) {
            KindScan kind;
            if (PrepareKind(row, kind).empty()) everyKind.push_back(std::move(kind));
        }
        context.insideKinds = &everyKind;
    }
    for (int row : request.rows) {
        if (dialog.StopRequested() != 0) break;
        std::vector<KindScan> kinds(1);
        std::string refusal = PrepareKind(row, kinds[0]);
        if (!refusal.empty()) {
            Refuse(dialog, refusal, row, context);
            return 1;
        }
        if (ScanKinds(dialog, kinds, request, context, 0) != 0) {
            context.insideKinds = nullptr;
            return 1;
        }
    }
    context.insideKinds = nullptr;
    return 0;
}

// Every extension a row's files may get: its own, then those its walker may find.
std::vector<const char*> NamesOf(const SignaturePattern& pattern) {
    std::vector<const char*> names{pattern.extension};
    for (int k = 0; k < pattern.detectedCount; ++k) names.push_back(pattern.detected[k]);
    return names;
}

bool ShareAName(const SignaturePattern& a, const SignaturePattern& b) {
    for (const char* one : NamesOf(a)) {
        for (const char* other : NamesOf(b)) {
            if (std::strcmp(one, other) == 0) return true;
        }
    }
    return false;
}

// All kinds in one read. A row that may give an extension an earlier row may give too is
// held: its files are named and written after the read, so that their names pass over the
// earlier row's files as they would after that row's pass. The rows before an invalid one are
// searched, then it ends the search.
int SearchInOneRead(Host& dialog, const SearchRequest& request, SearchContext& context) {
    std::vector<KindScan> kinds;
    std::string refusal;
    int refusedRow = -1;
    for (int row : request.rows) {
        KindScan kind;
        refusal = PrepareKind(row, kind);
        if (!refusal.empty()) {
            refusedRow = row;
            break;
        }
        for (const KindScan& earlier : kinds) {
            kind.held = kind.held || ShareAName(earlier.pattern, kind.pattern);
        }
        kinds.push_back(std::move(kind));
    }
    const int workers = request.readAheadWorkers < 0 ? WindowReadAhead::WorkersForThisMachine()
                                                     : request.readAheadWorkers;
    if (!kinds.empty() && ScanKinds(dialog, kinds, request, context, workers) != 0) return 1;
    if (!refusal.empty() && dialog.StopRequested() == 0) {
        Refuse(dialog, refusal, refusedRow, context);
        return 1;
    }
    return 0;
}

// Every extension the rows' files may get.
std::set<std::string> NamesOfRows(const std::vector<int>& rows) {
    std::set<std::string> names;
    for (int row : rows) {
        SignaturePattern pattern;
        if (row >= 0 && row < kFormatTableCapacity &&
            CompileSignature(FormatTable[row], pattern).empty()) {
            for (const char* name : NamesOf(pattern)) names.insert(name);
        }
    }
    return names;
}

// Before anything is read or written: every folder the rows' files may go to is a folder,
// or nothing stands at its name yet.
bool FoldersMayBeMade(Host& dialog, const std::set<std::string>& names, SearchContext& context) {
    for (const std::string& name : names) {
        if (PrepareKindFolder(dialog, context, name.c_str(), false) != 0) return false;
    }
    return true;
}

}  // namespace

int MostDestinationUnits(const std::vector<int>& rows, bool byKind) {
    std::size_t longest = 4;
    for (const std::string& name : NamesOfRows(rows)) longest = std::max(longest, name.size());
    return MaxDestinationUnits(longest, byKind);
}

const char* KindFolderRefusal(int errorNumber) {
    switch (errorNumber) {
        case ELOOP:
            return "a link stands at its name, and files are never written through one; move it "
                   "away or choose another destination";
        case ENOTDIR:
            return "something that is no folder stands at its name; move it away or choose "
                   "another destination";
        case EINVAL:
            return "its extension can't name a folder";
        default:
            return nullptr;
    }
}

int ScanInsideSource(Host& dialog, std::vector<KindScan>& kinds, FileHandle source,
                     SearchContext& context) {
    const std::uint64_t size = GetFileSize64(source);
    if (size == 0) return 0;
    // The decoded data whole: the request's ranges are the source's.
    const WindowPlan plan(size, {{0, size}});
    // Buffers of its own for each level: the search that found the file is in the middle of
    // its window. Kept from stream to stream, and cleared as a kind's scan clears its own.
    static std::vector<std::unique_ptr<ScanBuffers>> levels;
    const std::size_t level = context.inside.size();
    if (levels.size() <= level) levels.resize(level + 1);
    if (levels[level] == nullptr) levels[level].reset(new ScanBuffers());
    ScanBuffers& buffers = *levels[level];
    std::memset(buffers.window.data, 0, sizeof buffers.window.data);
    std::memset(&buffers.probes, 0, sizeof buffers.probes);
    CopyBlock* outerCopy = context.copy;
    std::vector<KindScan>* outerKinds = context.kinds;
    const WindowPlan* outerStarts = context.startsIn;
    context.kinds = &kinds;
    context.startsIn = nullptr;
    // Threads read ahead only in much decoded data: starting them costs more than a few
    // windows take.
    constexpr std::uint64_t kReadAheadFrom = 4u << 20;
    const int workers = size >= kReadAheadFrom ? context.workers : 0;
    const int result = ScanOpenSource(dialog, kinds, source, plan, buffers, *context.request,
                                      context, workers, true);
    context.kinds = outerKinds;
    context.copy = outerCopy;
    context.startsIn = outerStarts;
    return result;
}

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
    context.tellEachRefused =
        request.observer != nullptr && request.observer->WantsEachRefusedHit();
    context.request = &request;
    context.dryRun = request.dryRun;
    context.destinationPath = request.destinationPath;
    context.byKind = request.byKind;
    context.minSize = request.minSize;
    context.maxSize = request.maxSize;
    context.gatherFacts = request.gatherFacts;
    context.keepDates = request.keepDates;
    // The files of each row whose extension a row passing over inner hits has.
    std::set<std::string> skipping;
    std::map<int, std::string> extensionOf;
    for (int row : request.rows) {
        SignaturePattern pattern;
        if (row >= 0 && row < kFormatTableCapacity &&
            CompileSignature(FormatTable[row], pattern).empty()) {
            extensionOf[row] = pattern.extension;
            if (pattern.skipInnerHits) skipping.insert(pattern.extension);
        }
    }
    const std::set<std::string> names = NamesOfRows(request.rows);
    const int mostDestinationUnits = MostDestinationUnits(request.rows, request.byKind);
    for (const auto& [row, extension] : extensionOf) {
        if (skipping.count(extension) != 0) context.written[row].extension = extension;
    }
    int failed = 0;
    if (PathUnitsLength(request.destinationPath) > static_cast<std::size_t>(mostDestinationUnits)) {
        char message[128];
        std::snprintf(message, sizeof message, kPathTooLong, kDestinationPathName,
                      mostDestinationUnits);
        dialog.ShowMessage(message, kTitleError, MessageIcon::Error, MessageOwner::Dialog);
        failed = 1;
    } else if (request.byKind && !FoldersMayBeMade(dialog, names, context)) {
        failed = 1;
    } else if (request.mode == SearchMode::OneRead) {
        failed = SearchInOneRead(dialog, request, context);
    } else {
        failed = SearchPerKind(dialog, request, context);
    }
    result.filesWritten = context.filesWritten;
    result.filesLeftOut = context.filesLeftOut;
    result.bytesWritten = context.bytesWritten;
    result.readErrors = context.readErrors.Ranges();
    result.streamsCut = context.streamsCut;
    if (failed != 0) {
        result.outcome = SearchOutcome::Failed;
        result.message = dialog.lastMessage;
        result.failedStep = context.failedStep;
        result.failedRow = context.failedRow;
        result.errorNumber = context.errorNumber;
        result.sourceFailure = context.sourceFailure;
        result.failedPath = context.failedPath;
        result.failedOffset = context.failedOffset;
        result.failedJoinAt = context.failedPieces.joinAt;
        result.failedResumeAt = context.failedPieces.resumeAt;
    } else if (dialog.StopRequested() != 0) {
        result.outcome = SearchOutcome::Stopped;
    }
    return result;
}

}  // namespace vantrelo
