// How many bytes from a hit belong to the embedded file.
#pragma once

#include <cstdint>

#include "core/read_at.h"
#include "core/scan_window.h"
#include "probes/rejoin.h"
#include "probes/structure_walkers.h"

namespace vantrelo {

// The size for the hit after its kind's limit and the cut at the end of the source.
// 0 or less means the hit yields no file.
std::int64_t ResolveHitSize(const HitContext& hit);

// How a hit's size was found, and why it gives no file when it gives none.
enum class SizeRule { SizeField, BuiltInRule, Structure, RestOfSource };
enum class NoFileReason {
    None,
    NotPositive,
    OverLimit,
    StructureDoesNotHold,
    Stopped,
    // Left out by the size range asked for (SearchRequest::minSize, maxSize).
    OutsideSizeRange,
    // Found in decoded data where its stream stored it as it is: the same file was found in
    // the bytes that hold the stream (with --decompress).
    StoredAsItIs,
};

struct HitSizing {
    std::int64_t size = 0;
    SizeRule rule = SizeRule::RestOfSource;
    NoFileReason reason = NoFileReason::None;
    // The size the rule gave ran past the end of the source and was cut there.
    bool cutAtSourceEnd = false;
    // Which of its walker's rules gave the size, where the walker has more than one (a
    // static text); null otherwise.
    const char* structureNote = nullptr;
    // A file in two pieces: [hit, hit + joinAt) and, from resumeAt bytes after the hit on,
    // the remaining size - joinAt bytes. joinAt 0: one piece.
    std::uint64_t joinAt = 0;
    std::uint64_t resumeAt = 0;
    // How many second pieces proved themselves (the nearest was taken), and how many places
    // the look for one tried.
    std::uint32_t joinsHeld = 0;
    std::uint32_t joinsTried = 0;
    // The extension the file's own contents name, as its walker found it (a static text:
    // "docx" for a ZIP that holds a word-processing document); null when it found none.
    const char* detected = nullptr;
    // Sized ahead of the scan from the first of several streams: the scan sizes it again.
    bool unfinished = false;
    // The walk stopped at its budget (HitContext::walkBudget): it is to be walked again,
    // from the source alone.
    bool overBudget = false;
    // Whether the file's data decodes, for kinds whose walk decodes it (JPEG).
    DecodeCheck decoding{};

    // The bytes of the first piece, and of the second (0 for a file in one piece).
    std::uint64_t FirstPieceLength() const {
        return joinAt == 0 ? static_cast<std::uint64_t>(size) : joinAt;
    }
    std::uint64_t SecondPieceLength() const {
        return joinAt == 0 ? 0 : static_cast<std::uint64_t>(size) - joinAt;
    }
};

// ResolveHitSize with its reasons; a kind with a structure walker is sized by walking it
// (no limit, no size field, no estimate), every other kind exactly as ResolveHitSize does.
// looks: how the walk's look for a second piece goes (null: at once).
HitSizing SizeHit(const HitContext& hit, StructureWalker walker, LookOptions* looks = nullptr);

// True when extension (lower case) has a built-in estimate of its own.
bool HasBuiltInRule(const char* extension);

// The parts, for the tests.
std::int64_t FixedOffsetSize(const HitContext& hit);
std::int64_t BuiltInRuleSize(const HitContext& hit, ProbeScratch& scratch);
// Returns 0 for a size above the extension's limit, the size otherwise.
std::int64_t ApplySizeCap(const char* extension, std::int64_t size);
std::int64_t ClampToSource(const HitContext& hit, std::int64_t size);

// What the size rules know of one kind, found by its lower-cased extension. A kind the
// table does not name takes the rest of the source, unlimited, and adds nothing to a size
// field. A new built-in kind is one row here and one probe.
struct KindSizeRecord {
    const char* extension;
    // The built-in estimate; null: the rest of the source.
    std::int64_t (*probe)(const HitContext&, ProbeScratch&);
    // A size above it gives no file; kNoSizeLimit: none.
    std::int64_t limit;
    // Added to a non-zero size field (the fixed-offset rule only, never to an estimate).
    std::int64_t sizeFieldAddition;
};
inline constexpr std::int64_t kNoSizeLimit = -1;

// The row of extension, or null.
const KindSizeRecord* FindKindSizeRecord(const char* extension);

}  // namespace vantrelo
