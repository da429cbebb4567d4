/*
 * Turns a hit into a byte count, by one of two paths in SizeHit. With a walker, the walk's result
 * decides alone, cut to the bytes that can be read. Without one, a size field or an estimate
 * passes through ApplySizeCap and then ClampToSource. That second path looks its rule, limit and
 * addition up by extension in one table, and a kind with no row there gets the rest of the source
 * and no limit.
 */
#include "engine/size_resolution.h"

#include <cstring>

#include "probes/probes.h"

namespace vantrelo {

namespace {

// The limits are decimal millions, not powers of two.
constexpr std::int64_t kStillImageLimit = 50000000;
constexpr std::int64_t kWaveLimit = 100000000;
constexpr std::int64_t kCompressedSoundLimit = 30000000;
constexpr std::int64_t kMidiLimit = 1000000;
constexpr std::int64_t kTrackerLimit = 2000000;

// One row per kind with a rule, a limit or a size-field constant of its own. Extensions are
// distinct, so the order decides nothing but the sequence of comparisons.
const KindSizeRecord kKindSizeRecords[] = {
    // Still images.
    {"jpg", ProbeJpgSize, kStillImageLimit, 0},
    {"pcx", ProbePcxSize, kStillImageLimit, 0},
    {"png", ProbePngSize, kStillImageLimit, 0},
    {"dds", ProbeDdsSize, kStillImageLimit, 0},
    {"gif", ProbeGifSize, kStillImageLimit, 0},
    {"tga", ProbeTgaSize, kStillImageLimit, 0},
    {"tif", ProbeTifSize, kStillImageLimit, 0},
    {"bmp", nullptr, kStillImageLimit, 0},
    // Sound.
    {"ogg", ProbeOggSize, kCompressedSoundLimit, 0},
    {"au", ProbeAuSize, kNoSizeLimit, 0},
    {"aif", ProbeAifSize, kNoSizeLimit, 0},
    {"wma", ProbeAsfSize, kCompressedSoundLimit, 0},
    {"voc", ProbeVocSize, kNoSizeLimit, 0},
    {"mid", ProbeMidSize, kMidiLimit, 0},
    {"wav", nullptr, kWaveLimit, 8},  // the RIFF size leaves out its own 8-byte header
    {"mp3", nullptr, kCompressedSoundLimit, 0},
    {"xm", nullptr, kTrackerLimit, 0},
    // Video.
    {"wmv", ProbeAsfSize, kNoSizeLimit, 0},
    {"smk", ProbeSmkSize, kNoSizeLimit, 0},
    {"avi", nullptr, kNoSizeLimit, 3000},
    {"bik", nullptr, kNoSizeLimit, 8},  // the Bink size leaves out its first 8 bytes
};

}  // namespace

// The comparison is exact, so "JPG" finds no row. The pointer returned is into the static table
// and stays valid for the whole run.
const KindSizeRecord* FindKindSizeRecord(const char* extension) {
    for (const KindSizeRecord& record : kKindSizeRecords) {
        if (std::strcmp(extension, record.extension) == 0) return &record;
    }
    return nullptr;
}

// A row alone does not count: bmp has one for its limit, but its probe is null, so the answer is
// false.
bool HasBuiltInRule(const char* extension) {
    const KindSizeRecord* record = FindKindSizeRecord(extension);
    return record != nullptr && record->probe != nullptr;
}

std::int64_t FixedOffsetSize(const HitContext& hit) {
    std::uint32_t field = 0;
    std::uint64_t position = hit.hitOffset + static_cast<std::uint64_t>(hit.sizeOffset);
    ReadLittleEndianInto(hit.source, position, 4, field);
    auto size = static_cast<std::int64_t>(field);
    // An empty field must stay 0. With the addition, a wav whose field is 0 would come out as 8
    // bytes and pass for a file, while a field of 36 rightly gives 44.
    if (size == 0) return 0;
    const KindSizeRecord* record = FindKindSizeRecord(hit.extension);
    return record != nullptr ? size + record->sizeFieldAddition : size;
}

std::int64_t BuiltInRuleSize(const HitContext& hit, ProbeScratch& scratch) {
    // Cleared for each hit, so that a probe starts from nothing an earlier one left there.
    scratch = ProbeScratch{};
    const KindSizeRecord* record = FindKindSizeRecord(hit.extension);
    if (record != nullptr && record->probe != nullptr) return record->probe(hit, scratch);
    return RestOfSourceSize(hit, scratch);
}

std::int64_t ApplySizeCap(const char* extension, std::int64_t size) {
    const KindSizeRecord* record = FindKindSizeRecord(extension);
    if (record == nullptr || record->limit == kNoSizeLimit) return size;
    // Over the limit means no file, not a shortened one: a mid of 1000000 bytes keeps its size,
    // one of 1000001 gives 0. Zero and negative sizes pass unchanged.
    return size > record->limit ? 0 : size;
}
// The hit must not lie past the end of the source, as the subtraction is unsigned. A negative size
// is returned as it is.
std::int64_t ClampToSource(const HitContext& hit, std::int64_t size) {
    auto rest = static_cast<std::int64_t>(hit.sourceSize - hit.hitOffset);
    return size > rest ? rest : size;
}

std::int64_t ResolveHitSize(const HitContext& hit) {
    return SizeHit(hit, nullptr).size;
}

HitSizing SizeHit(const HitContext& hit, StructureWalker walker, LookOptions* looks) {
    HitSizing sizing;
    if (walker != nullptr) {
        sizing.rule = SizeRule::Structure;
        WalkReader reader(hit);
        reader.SetLooks(looks);
        WalkResult walked = walker(reader);
        // Tested before the result, since a walk that was interrupted says nothing reliable about
        // the file. The size stays 0, and overBudget tells the caller that walking again may still
        // give one.
        if (reader.Stopped()) {
            sizing.reason = NoFileReason::Stopped;
            sizing.overBudget = reader.OverBudget();
        } else if (walked.status == WalkStatus::DoesNotHold || walked.size == 0) {
            sizing.reason = NoFileReason::StructureDoesNotHold;
            // Why, where the walk says (a compressed stream cut or damaged).
            sizing.structureNote = walked.note;
        } else {
            // What can be read of the file: from the hit, or from both pieces.
            const std::uint64_t source = reader.SourceAvailable();
            // A join counts only if both pieces hold bytes and a gap lies between them; otherwise
            // the file is taken as one piece and joinAt stays 0. The last test also keeps the
            // subtraction below from wrapping.
            const bool joined = walked.joinAt > 0 && walked.joinAt < walked.size &&
                                walked.joinAt < walked.resumeAt && walked.resumeAt < source;
            // With joinAt 4096, resumeAt 12288 and 20000 bytes available, 4096 + 7712 = 11808 can
            // be read, so a walked size of 15000 becomes 11808. In a joined file the result stays
            // above joinAt, so the second piece is never empty.
            const std::uint64_t available =
                joined ? walked.joinAt + (source - walked.resumeAt) : source;
            std::uint64_t size = walked.size < available ? walked.size : available;
            sizing.size = static_cast<std::int64_t>(size);
            // Comes from the walk's own status, not from the comparison above.
            sizing.cutAtSourceEnd = walked.status == WalkStatus::CutAtEnd;
            sizing.structureNote = walked.note;
            sizing.detected = walked.extension;
            sizing.decoding = walked.decoding;
            sizing.unfinished = walked.more;
            if (joined) {
                sizing.joinAt = walked.joinAt;
                sizing.resumeAt = walked.resumeAt;
                sizing.joinsHeld = walked.joinsHeld;
            }
        }
        // Set for refused hits too: the read-ahead keeps a refused hit whose look tried places.
        sizing.joinsTried = walked.joinsTried;
        return sizing;
    }

    ProbeScratch scratch;
    std::int64_t size = 0;
    if (!hit.useBuiltInRule) {
        sizing.rule = SizeRule::SizeField;
        size = FixedOffsetSize(hit);
    } else {
        // The same test that BuiltInRuleSize makes, so the rule reported is the one that ran.
        sizing.rule =
            HasBuiltInRule(hit.extension) ? SizeRule::BuiltInRule : SizeRule::RestOfSource;
        size = BuiltInRuleSize(hit, scratch);
    }
    // The limit comes before the cut at the source's end: a jpg estimated at 60000000 bytes with
    // 1000 left is refused, not cut to 1000.
    std::int64_t capped = ApplySizeCap(hit.extension, size);
    sizing.size = ClampToSource(hit, capped);
    // Compared with capped, not size, so that a size the limit turned into 0 is not also reported
    // as cut.
    sizing.cutAtSourceEnd = sizing.size < capped;
    if (sizing.size <= 0) {
        // Only a positive size that became 0 was over the limit; an empty field is NotPositive.
        sizing.reason =
            size > 0 && capped == 0 ? NoFileReason::OverLimit : NoFileReason::NotPositive;
    }
    return sizing;
}

}  // namespace vantrelo
