// One kind of a search, with everything its own pass keeps from hit to hit, and what a
// search carries from kind to kind.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/signature_pattern.h"
#include "decoders/stream_decoder.h"
#include "core/read_errors.h"
#include "core/scan_window.h"
#include "engine/extraction_writer.h"
#include "engine/multi_signature_search.h"
#include "engine/search_observer.h"
#include "engine/search_request.h"
#include "engine/signature_search.h"
#include "engine/size_resolution.h"
#include "engine/window_plan.h"
#include "engine/written_ranges.h"

namespace vantrelo {

class LongWalks;

class PendingLooks;

// A hit whose file is named and written only once the read is over: where it lies and what
// its size came to.
struct HeldHit {
    std::uint64_t offset = 0;
    HitSizing sizing;
};

struct KindScan {
    int row = 0;
    SignaturePattern pattern;
    StructureWalker walker = nullptr;
    SignatureSearch search;
    ProbeBuffers* probes = nullptr;
    // The numbering of each extension the kind's files may get: [0] its own, then those of
    // pattern.detected in their order.
    int fileCounters[1 + kMostDetected] = {};
    // One past the last byte of the file this kind's previous hit wrote.
    std::uint64_t writtenEnd = 0;
    // Where this kind's files go when a row of its extension passes over inner hits, and the
    // files (its own and earlier rows') a hit of it passes over when it does; both point into
    // the search's SearchContext::written.
    WrittenRanges* files = nullptr;
    std::vector<const WrittenRanges*> insideOf;
    HitContext hit;
    // Sized by the threads that read ahead: a walked kind whose every hit is a file of its
    // own, so that its sizes depend on nothing but the source's bytes.
    bool sizedAhead = false;
    // Its walks that the scan makes (the rest of several streams back to back) go on apart
    // too, while the hit waits (engine/long_walks.h).
    bool handsOff = false;
    // A row whose extension an earlier row of the same read has: its files' names pass over
    // the earlier row's files, as they would after that row's own pass, so they are named
    // and written once the read is over.
    bool held = false;
    std::vector<HeldHit> heldHits;
    // Hits that were no file of the format, counted when the observer does not want each.
    std::uint64_t refusedUntold = 0;
};

// What one search carries from kind to kind: what the request asks beyond the scan itself,
// and what has come of it so far.
struct SearchContext {
    SearchObserver* observer = nullptr;
    // Whether the hits a walker refuses are told to the observer one by one, or counted.
    bool tellEachRefused = false;
    // Where walks leave their looks for second pieces to go on as the read goes on; null:
    // they look at once.
    PendingLooks* looks = nullptr;
    // Where walks that run long go on apart; null: they are walked where they are met.
    LongWalks* longWalks = nullptr;
    const SearchRequest* request = nullptr;
    // The kinds of the read under way, and how many threads read ahead of it.
    std::vector<KindScan>* kinds = nullptr;
    int workers = 0;
    // The read's compiled signatures, which a search inside decoded data searches with.
    const MultiSignatureSearch* prepared = nullptr;
    // Per kind, the kinds the search of a stream's decoded data looks for: every selected
    // one (in one read, the read's own).
    std::vector<KindScan>* insideKinds = nullptr;
    // With decompress: the decoded data being searched (empty: the source), what the file of
    // the source it lies in may still decode to, and whether that file holds unread bytes.
    InsidePath inside;
    // The stretches of that data its stream stored as they are (deflate's stored blocks).
    const std::vector<StoredSpan>* stored = nullptr;
    // Where the stream's own bytes start in the data above (the source, at the first level).
    std::uint64_t storedBase = 0;
    std::uint64_t decodeBudget = 0;
    bool insideUnread = false;
    int streamsCut = 0;
    bool dryRun = false;
    const char16_t* destinationPath = nullptr;
    bool byKind = false;
    std::uint64_t minSize = 0;
    std::uint64_t maxSize = UINT64_MAX;
    bool gatherFacts = false;
    bool keepDates = false;
    // The kinds' folders made or found so far (byKind), by extension.
    std::set<std::string> folders;
    CopyBlock* copy = nullptr;
    int filesWritten = 0;
    std::uint64_t bytesWritten = 0;
    int filesLeftOut = 0;
    // When the search covers ranges of its own (a disk's free space): they, in which every
    // hit's file must start, also one whose signature lies further into it.
    const WindowPlan* startsIn = nullptr;
    // Every kind's reads of the source write their failures here.
    ReadErrorLog readErrors;
    FailedStep failedStep = FailedStep::None;
    int failedRow = -1;
    int errorNumber = 0;
    // Why the source's container could not be opened, when it was the container.
    std::string sourceFailure;
    std::u16string failedPath;
    std::uint64_t failedOffset = 0;
    FilePieces failedPieces;
    // What each row has written whose extension a row passing over inner hits has; a hit of
    // such a row inside a file of its extension, this row's or an earlier row's, is not a file
    // of its own. (A later row's files, which a one read may already know of, do not count:
    // its pass comes after.)
    struct RowFiles {
        std::string extension;
        WrittenRanges ranges;
    };
    std::map<int, RowFiles> written;
    // In a dry run, the numbers each extension's files would have taken, which later names
    // pass over as they would pass over the files.
    std::map<std::string, std::set<int>> namesGiven;
};

}  // namespace vantrelo
