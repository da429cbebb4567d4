#include "engine/hit_processing.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/file_services.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/path_text.h"
#include "engine/inside_search.h"
#include "engine/output_naming.h"
#include "engine/pending_looks.h"
#include "facts/file_facts.h"
#include "probes/walk_reader.h"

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

// Which of the kind's names a file takes: the one its walker found when the row lists it
// (detected=), else the row's own (0).
int NameIndex(const SignaturePattern& pattern, const HitSizing& sizing) {
    if (sizing.detected == nullptr) return 0;
    for (int k = 0; k < pattern.detectedCount; ++k) {
        if (std::strcmp(pattern.detected[k], sizing.detected) == 0) return k + 1;
    }
    return 0;
}

const char* NameOf(const SignaturePattern& pattern, int index) {
    return index == 0 ? pattern.extension : pattern.detected[index - 1];
}

// What the file of size bytes at the hit says of itself, read through the walk's block
// (nothing else uses it between hits) from both its pieces.
FileFacts FactsOf(const HitContext& hit, const HitSizing& sizing, std::uint64_t size,
                  const char* extension) {
    HitContext file = hit;
    file.window = nullptr;
    file.windowHeld = 0;
    WalkReader reader(file);
    if (sizing.joinAt > 0) reader.Join(sizing.joinAt, sizing.resumeAt);
    return ReadFileFacts(reader, size, extension);
}

// Sets the written file's time from its date; true when it was set.
bool KeepDate(const char16_t* outputPath, const FileFacts& facts) {
    std::int64_t seconds = 0;
    return DateSeconds(facts.date, seconds) && SetFileTimeAt(outputPath, seconds);
}

// Names the hit at offset, then writes it (or, in a dry run, counts what it would write).
// The name is chosen afresh when another program takes it before the file is created.
int NameAndWrite(Host& dialog, KindScan& kind, std::uint64_t offset, const HitSizing& sizing,
                 SearchContext& context) {
    HitContext& hit = kind.hit;
    hit.hitOffset = offset;
    const int nameIndex = NameIndex(kind.pattern, sizing);
    const char* extension = NameOf(kind.pattern, nameIndex);
    int& fileCounter = kind.fileCounters[nameIndex];
    ++fileCounter;
    ++g_filesFound;
    HitRecord record = RecordOf(kind, offset, sizing, context);
    if (context.byKind && sizing.size <= 0) {
        // No file: its number is given back, and no folder is made for it.
        --fileCounter;
        --g_filesFound;
        Tell(context, record);
        return 0;
    }
    if (context.byKind && !context.dryRun &&
        PrepareKindFolder(dialog, context, extension, true) != 0) {
        context.failedRow = kind.row;
        context.failedOffset = offset;
        return 1;
    }
    std::set<int>* given = context.dryRun ? &context.namesGiven[extension] : nullptr;
    char16_t outputPath[kPathUnits];
    const std::size_t nameAt = ChooseOutputPath(context.destinationPath, fileCounter, extension,
                                                outputPath, given, context.byKind);
    if (context.dryRun) {
        if (sizing.size > 0) {
            record.written = true;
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
            ChooseOutputPath(context.destinationPath, fileCounter, extension, outputPath, nullptr,
                             context.byKind);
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
        record.bytesWritten = copied.bytesWritten;
        record.cutByStop = copied.cutByStop;
    }
    FileFacts facts;
    if (record.written) {
        record.outputPath = outputPath;
        record.outputName = outputPath + nameAt;
        record.nameExtension = extension;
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
        if ((context.gatherFacts || context.keepDates) && !record.cutByStop) {
            facts = FactsOf(hit, sizing, record.bytesWritten, kind.pattern.extension);
            if (context.gatherFacts) record.facts = &facts;
            if (context.keepDates && !context.dryRun) record.dateKept = KeepDate(outputPath, facts);
        }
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
        // pieces, not the blocks between them. A file left out by its size is one too: the
        // hits inside it are no files of their own.
        kind.writtenEnd = offset + sizing.FirstPieceLength();
        if (kind.files != nullptr) {
            kind.files->Add(offset, kind.writtenEnd);
            const std::uint64_t second = offset + sizing.resumeAt;
            kind.files->Add(second, second + sizing.SecondPieceLength());
        }
        const auto size = static_cast<std::uint64_t>(sizing.size);
        if (size < context.minSize || size > context.maxSize) {
            HitSizing leftOut = sizing;
            leftOut.reason = NoFileReason::OutsideSizeRange;
            ++context.filesLeftOut;
            Tell(context, RecordOf(kind, offset, leftOut, context));
            return 0;
        }
    }
    if (sizing.size > 0 &&
        LiesAsItIsAbove(context, offset, static_cast<std::uint64_t>(sizing.size))) {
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
    bool unsized = false;
    if (waiting.look == nullptr) {
        if (sized != nullptr && sized->unfinished && kind.handsOff) {
            // The rest of several streams back to back: walked once it goes on, unless it
            // lies inside the file before it (a member of those streams).
            unsized = true;
        } else {
            LookOptions options;
            options.mayDefer = true;
            waiting.sizing = sized != nullptr && !sized->unfinished
                                 ? *sized
                                 : SizeHit(kind.hit, kind.walker, &options);
            waiting.look = std::move(options.deferred);
        }
    }
    waiting.sized = waiting.look == nullptr && !unsized;
    looks.Wait(std::move(waiting), atHead);
}

// The hit waits in its extension's line for its walk gone on apart (at the line's head when
// it goes on from there).
void WaitForWalk(PendingLooks& looks, KindScan& kind, std::uint64_t offset, std::uint32_t hitIndex,
                 std::shared_ptr<LongWalk> walk, bool atHead) {
    WaitingHit waiting;
    waiting.kind = &kind;
    waiting.offset = offset;
    waiting.hitIndex = hitIndex;
    waiting.walk = std::move(walk);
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

// Folder names Windows keeps for its devices, whatever follows a dot.
bool IsDeviceName(const char* name) {
#ifdef _WIN32
    static const char* const kDevices[] = {"con", "prn", "aux", "nul"};
    char lower[8] = {};
    std::size_t n = 0;
    for (; name[n] != '\0' && name[n] != '.' && n < sizeof lower - 1; ++n) {
        lower[n] = name[n] >= 'A' && name[n] <= 'Z' ? static_cast<char>(name[n] + 32) : name[n];
    }
    for (const char* device : kDevices) {
        if (std::strcmp(lower, device) == 0) return true;
    }
    return n == 4 && (std::strncmp(lower, "com", 3) == 0 || std::strncmp(lower, "lpt", 3) == 0) &&
           lower[3] >= '0' && lower[3] <= '9';
#else
    (void)name;
    return false;
#endif
}

}  // namespace

int PrepareKindFolder(Host& dialog, SearchContext& context, const char* extension, bool create) {
    if (context.folders.count(extension) != 0) return 0;
    char16_t folder[kPathUnits];
    FormKindFolderPath(context.destinationPath, extension, folder);
    int error = 0;
    const std::size_t length = std::strlen(extension);
    if (std::strcmp(extension, ".") == 0 || std::strcmp(extension, "..") == 0 ||
        IsDeviceName(extension) ||
        (length > 0 && (extension[length - 1] == '.' || extension[length - 1] == ' '))) {
        error = EINVAL;
    } else {
        switch (WhatStandsAt(folder)) {
            case PathKind::Folder:
                context.folders.insert(extension);
                return 0;
            case PathKind::Link:
                error = ELOOP;
                break;
            case PathKind::Other:
                error = ENOTDIR;
                break;
            case PathKind::Nothing:
                if (!create) return 0;
                if (CreateFolder(folder) ||
                    (LastFileError() == EEXIST && WhatStandsAt(folder) == PathKind::Folder)) {
                    context.folders.insert(extension);
                    return 0;
                }
                error = LastFileError() == EEXIST ? ENOTDIR : LastFileError();
                break;
        }
    }
    char message[96];
    std::snprintf(message, sizeof message, kKindFolderFailed, extension);
    dialog.ShowMessage(message, kTitleError, MessageIcon::Error, MessageOwner::Dialog);
    dialog.StopRequested() = 1;
    context.failedStep = FailedStep::KindFolder;
    context.errorNumber = error;
    context.failedPath.assign(folder, PathUnitsLength(folder));
    return 1;
}

HitSizing TakeLongWalk(Host& dialog, LongWalk& walk, SearchContext& context) {
    while (!walk.WaitFor(std::chrono::milliseconds(20))) PumpMessages(dialog);
    for (const ByteRange& range : walk.ReadErrors().Ranges()) {
        context.readErrors.Add(range.offset, range.length);
    }
    return walk.Sizing();
}

int ProcessHit(Host& dialog, KindScan& kind, std::uint32_t p, const HitSizing* sized,
               SearchContext& context, std::unique_ptr<DeferredLook> look,
               std::shared_ptr<LongWalk> walk) {
    // The file starts where the signature lies, or as far before it as the kind says.
    const std::uint64_t found = kind.hit.windowStart + p;
    const std::uint32_t into = kind.pattern.signatureAt;
    if (found < into) return 0;
    return ProcessHitAt(dialog, kind, found - into, p >= into ? p - into : 0, sized, context,
                        std::move(look), false, std::move(walk));
}

int ProcessHitAt(Host& dialog, KindScan& kind, std::uint64_t offset, std::uint32_t hitIndex,
                 const HitSizing* sized, SearchContext& context, std::unique_ptr<DeferredLook> look,
                 bool fromLine, std::shared_ptr<LongWalk> walk) {
    HitContext& hit = kind.hit;
    hit.hitIndex = hitIndex;
    hit.hitOffset = offset;
    // A file that starts before its signature starts in the range searched, or is none.
    if (kind.pattern.signatureAt > 0 && context.startsIn != nullptr &&
        !context.startsIn->Holds(offset)) {
        return 0;
    }
    PendingLooks* looks = context.looks;
    // A walk gone on apart: the hit waits in its line for it, and the scan reads on.
    HitSizing walked;
    if (walk != nullptr) {
        if (looks != nullptr) {
            WaitForWalk(*looks, kind, offset, hitIndex, std::move(walk), fromLine);
            return 0;
        }
        walked = TakeLongWalk(dialog, *walk, context);
        sized = &walked;
    }
    // Behind a hit of its extension that waits for its look, or waiting for its own: what
    // it is depends on that look. Its size does not: it is taken now, while its bytes are at
    // hand (whether it lies inside a file of its kind is known once the look is over).
    if (looks != nullptr && !fromLine && (look != nullptr || looks->Waiting(kind))) {
        Wait(kind, offset, hitIndex, sized, std::move(look), *looks, false);
        return 0;
    }
    if (Inside(kind, offset)) return 0;
    // A walk left to the scan (the rest of several streams back to back) goes on apart too,
    // and the hit waits for it.
    if ((sized == nullptr || sized->unfinished) && kind.handsOff && looks != nullptr &&
        context.longWalks != nullptr) {
        HitContext apart = hit;
        apart.ahead = false;
        if (std::shared_ptr<LongWalk> apartWalk = context.longWalks->Start(apart, kind.walker)) {
            WaitForWalk(*looks, kind, offset, hitIndex, std::move(apartWalk), fromLine);
            return 0;
        }
    }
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
