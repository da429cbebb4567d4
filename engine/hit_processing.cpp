#include "engine/hit_processing.h"

#include <algorithm>

#include "core/globals.h"
#include "core/path_text.h"
#include "engine/output_naming.h"

namespace vantrelo {
namespace {

HitRecord RecordOf(const KindScan& kind, std::uint64_t offset, const HitSizing& sizing) {
    HitRecord record;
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
    HitRecord record = RecordOf(kind, offset, sizing);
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
        record.holdsUnreadBytes =
            context.readErrors.Overlaps(offset, first) ||
            (record.bytesWritten > first &&
             context.readErrors.Overlaps(offset + sizing.resumeAt, record.bytesWritten - first));
        ++context.filesWritten;
        context.bytesWritten += record.bytesWritten;
    }
    Tell(context, record);
    return 0;
}

}  // namespace

int ProcessHit(Host& dialog, KindScan& kind, std::uint32_t p, const HitSizing* sized,
               SearchContext& context) {
    HitContext& hit = kind.hit;
    // The file starts where the signature lies, or as far before it as the kind says.
    const std::uint64_t found = hit.windowStart + p;
    const std::uint32_t into = kind.pattern.signatureAt;
    if (found < into) return 0;
    hit.hitIndex = p >= into ? p - into : 0;
    hit.hitOffset = found - into;
    const std::uint64_t offset = hit.hitOffset;
    if (kind.pattern.skipInnerHits) {
        if (offset < kind.writtenEnd) return 0;
        for (const WrittenRanges* files : kind.insideOf) {
            if (files->Contains(offset)) return 0;
        }
    }
    const HitSizing sizing = sized != nullptr ? *sized : SizeHit(hit, kind.walker);
    if (sizing.reason == NoFileReason::StructureDoesNotHold && !context.tellEachRefused) {
        ++kind.refusedUntold;
        return 0;
    }
    if (sizing.reason == NoFileReason::StructureDoesNotHold ||
        sizing.reason == NoFileReason::Stopped) {
        // Nothing of the destination is touched for a hit that is not a file, and no name
        // is needed: the next free one stays the next free one.
        Tell(context, RecordOf(kind, offset, sizing));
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
    if (kind.held) {
        kind.heldHits.push_back({offset, sizing});
        return 0;
    }
    return NameAndWrite(dialog, kind, offset, sizing, context);
}

int WriteHeldHits(Host& dialog, std::vector<KindScan>& kinds, SearchContext& context) {
    for (KindScan& kind : kinds) {
        for (const HeldHit& held : kind.heldHits) {
            if (dialog.StopRequested() != 0) {
                HitSizing stopped = held.sizing;
                stopped.reason = NoFileReason::Stopped;
                Tell(context, RecordOf(kind, held.offset, stopped));
                continue;
            }
            if (NameAndWrite(dialog, kind, held.offset, held.sizing, context) != 0) return 1;
        }
        kind.heldHits.clear();
    }
    return 0;
}

}  // namespace vantrelo
