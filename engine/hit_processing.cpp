#include "engine/hit_processing.h"

#include <algorithm>

#include "core/globals.h"
#include "core/path_text.h"
#include "engine/inside_search.h"
#include "engine/output_naming.h"
#include "engine/pending_looks.h"

namespace vantrelo {
namespace {

HitRecord RecordOf(const KindScan& kind, std::uint64_t offset, const HitSizing& sizing,
                   const SearchContext& context) {
    HitRecord record;
    if (!context.inside.empty()) record.inside = &context.inside;
    record.row = kind.row;
    record.extension = kind.pattern.extension;
    record.offset = offset;
    record.sizing = sizing;
    return record;
}

void Tell(SearchContext& context, const HitRecord& record) {
    if (context.observer != nullptr) context.observer->OnHit(record);
}

// Names the hit at offset, then writes it (or, in a dry run, counts what it would write).
// The name is chosen afresh when another program takes it before the file is created.
int NameAndWrite(Host& dialog, KindScan& kind, std::uint64_t offset, const HitSizing& sizing,
                 SearchContext& context) {
    HitContext& hit = kind.hit;
    hit.hitOffset = offset;
    int& fileCounter = kind.fileCounter;
    ++fileCounter;
    ++g_filesFound;
    std::set<int>* given = context.dryRun ? &context.namesGiven[kind.pattern.extension] : nullptr;
    char16_t outputPath[kPathUnits];
    ChooseOutputPath(context.destinationPath, fileCounter, kind.pattern.extension, outputPath,
                     given);
    HitRecord record = RecordOf(kind, offset, sizing, context);
    if (context.dryRun) {
        if (sizing.size > 0) {
            record.written = true;
            record.outputPath = outputPath;
            record.bytesWritten = static_cast<std::uint64_t>(sizing.size);
            given->insert(fileCounter);
        } else {
            --fileCounter;
            --g_filesFound;
        }
    } else {
        ExtractionReport copied;
        SearchObserver* bytesTo = context.observer != nullptr && context.observer->WantsBytes()
                                      ? context.observer
                                      : nullptr;
        int result = 0;
        const FilePieces pieces{sizing.joinAt, sizing.resumeAt};
        while ((result = ExtractHit(dialog, hit, outputPath, sizing.size, fileCounter,
                                    *context.copy, &copied, bytesTo, pieces)) == kNameTaken) {
            ++fileCounter;
            ChooseOutputPath(context.destinationPath, fileCounter, kind.pattern.extension,
                             outputPath);
        }
        if (result != 0) {
            context.failedStep =
                copied.createFailed ? FailedStep::CreateOutput : FailedStep::WriteOutput;
            context.failedRow = kind.row;
            context.errorNumber = copied.errorNumber;
            context.failedPath.assign(outputPath, PathUnitsLength(outputPath));
            context.failedOffset = offset;
            context.failedPieces = pieces;
            return 1;
        }
        record.written = sizing.size > 0;
        record.outputPath = record.written ? outputPath : nullptr;
        record.bytesWritten = copied.bytesWritten;
        record.cutByStop = copied.cutByStop;
    }
    if (record.written) {
        const std::uint64_t first = std::min(record.bytesWritten, sizing.FirstPieceLength());
        // Decoded data holds what its file held: the source's unread bytes are that file's.
        record.holdsUnreadBytes =
            context.inside.empty() ? context.readErrors.Overlaps(offset, first) ||
                                         (record.bytesWritten > first &&
                                          context.readErrors.Overlaps(offset + sizing.resumeAt,
                                                                      record.bytesWritten - first))
                                   : context.insideUnread;
        ++context.filesWritten;
        context.bytesWritten += record.bytesWritten;
    }
    Tell(context, record);
    if (record.written && !record.cutByStop && context.request != nullptr &&
        context.request->decompress) {
        const bool unread = context.insideUnread;
        context.insideUnread = record.holdsUnreadBytes;
        const int result = SearchInside(dialog, kind, offset, record.bytesWritten, context);
        context.insideUnread = unread;
        return result;
    }
    return 0;
}

// A sized hit: counted or told when it is no file, held, or named and written.
int Settle(Host& dialog, KindScan& kind, std::uint64_t offset, const HitSizing& sizing,
           SearchContext& context) {
    if (sizing.reason == NoFileReason::StructureDoesNotHold && !context.tellEachRefused) {
        ++kind.refusedUntold;
        return 0;
    }
    if (sizing.reason == NoFileReason::StructureDoesNotHold ||
        sizing.reason == NoFileReason::Stopped) {
        // Nothing of the destination is touched for a hit that is not a file, and no name
        // is needed: the next free one stays the next free one.
        Tell(context, RecordOf(kind, offset, sizing, context));
        return 0;
    }
    if (sizing.size > 0) {
        // Whether written now or once the read is over, it is this kind's latest file: its
        // pieces, not the blocks between them.
        kind.writtenEnd = offset + sizing.FirstPieceLength();
        if (kind.files != nullptr) {
            kind.files->Add(offset, kind.writtenEnd);
            const std::uint64_t second = offset + sizing.resumeAt;
            kind.files->Add(second, second + sizing.SecondPieceLength());
        }
    }
    if (sizing.size > 0 && LiesAsItIsAbove(context, offset, static_cast<std::uint64_t>(sizing.size))) {
        HitSizing above = sizing;
        above.reason = NoFileReason::StoredAsItIs;
        Tell(context, RecordOf(kind, offset, above, context));
        return 0;
    }
    if (kind.held) {
        kind.heldHits.push_back({offset, sizing});
        return 0;
    }
    return NameAndWrite(dialog, kind, offset, sizing, context);
}

// A hit that waits, sized now while its bytes are at hand unless the threads sized it or
// its walk left a look, in which case the look decides.
void Wait(KindScan& kind, std::uint64_t offset, std::uint32_t hitIndex, const HitSizing* sized,
          std::unique_ptr<DeferredLook> look, PendingLooks& looks, bool atHead) {
    WaitingHit waiting;
    waiting.kind = &kind;
    waiting.offset = offset;
    waiting.hitIndex = hitIndex;
    waiting.look = std::move(look);
    if (waiting.look == nullptr) {
        LookOptions options;
        options.mayDefer = true;
        waiting.sizing = sized != nullptr && !sized->unfinished
                             ? *sized
                             : SizeHit(kind.hit, kind.walker, &options);
        waiting.look = std::move(options.deferred);
    }
    waiting.sized = waiting.look == nullptr;
    looks.Wait(std::move(waiting), atHead);
}

// Whether the hit at offset lies inside a file its kind passes over hits in.
bool Inside(const KindScan& kind, std::uint64_t offset) {
    if (!kind.pattern.skipInnerHits) return false;
    if (offset < kind.writtenEnd) return true;
    for (const WrittenRanges* files : kind.insideOf) {
        if (files->Contains(offset)) return true;
    }
    return false;
}

}  // namespace

int ProcessHit(Host& dialog, KindScan& kind, std::uint32_t p, const HitSizing* sized,
               SearchContext& context, std::unique_ptr<DeferredLook> look) {
    // The file starts where the signature lies, or as far before it as the kind says.
    const std::uint64_t found = kind.hit.windowStart + p;
    const std::uint32_t into = kind.pattern.signatureAt;
    if (found < into) return 0;
    return ProcessHitAt(dialog, kind, found - into, p >= into ? p - into : 0, sized, context,
                        std::move(look), false);
}

int ProcessHitAt(Host& dialog, KindScan& kind, std::uint64_t offset, std::uint32_t hitIndex,
                 const HitSizing* sized, SearchContext& context, std::unique_ptr<DeferredLook> look,
                 bool fromLine) {
    HitContext& hit = kind.hit;
    hit.hitIndex = hitIndex;
    hit.hitOffset = offset;
    PendingLooks* looks = context.looks;
    // Behind a hit of its extension that waits for its look, or waiting for its own: what
    // it is depends on that look. Its size does not: it is taken now, while its bytes are at
    // hand (whether it lies inside a file of its kind is known once the look is over).
    if (looks != nullptr && !fromLine && (look != nullptr || looks->Waiting(kind))) {
        Wait(kind, offset, hitIndex, sized, std::move(look), *looks, false);
        return 0;
    }
    if (Inside(kind, offset)) return 0;
    LookOptions options;
    options.mayDefer = looks != nullptr;
    // A sizing the threads could not finish (the first of several streams) is taken again.
    const HitSizing sizing = sized != nullptr && !sized->unfinished
                                 ? *sized
                                 : SizeHit(hit, kind.walker, looks != nullptr ? &options : nullptr);
    if (options.deferred != nullptr) {
        Wait(kind, offset, hitIndex, nullptr, std::move(options.deferred), *looks, fromLine);
        return 0;
    }
    return Settle(dialog, kind, offset, sizing, context);
}

void TellStopped(const KindScan& kind, std::uint64_t offset, HitSizing sizing,
                 SearchContext& context) {
    sizing.reason = NoFileReason::Stopped;
    Tell(context, RecordOf(kind, offset, sizing, context));
}

int WriteHeldHits(Host& dialog, std::vector<KindScan>& kinds, SearchContext& context) {
    for (KindScan& kind : kinds) {
        for (const HeldHit& held : kind.heldHits) {
            if (dialog.StopRequested() != 0) {
                TellStopped(kind, held.offset, held.sizing, context);
                continue;
            }
            if (NameAndWrite(dialog, kind, held.offset, held.sizing, context) != 0) return 1;
        }
        kind.heldHits.clear();
    }
    return 0;
}

}  // namespace vantrelo
