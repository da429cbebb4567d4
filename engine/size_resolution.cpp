#include "engine/size_resolution.h"

#include <cstring>

#include "probes/probes.h"

namespace vantrelo {

const SizeCap SizeCapTable[5] = {
    {{"bmp", "jpg", "pcx", "png", "dds", "gif", "tga", "tif"}, 50000000},
    {{"wav"}, 100000000},
    {{"mp3", "ogg", "wma"}, 30000000},
    {{"mid"}, 1000000},
    {{"xm"}, 2000000},
};

namespace {

bool Is(const char* extension, const char* name) {
    return std::strcmp(extension, name) == 0;
}

using Probe = std::int64_t (*)(const HitContext&, ProbeScratch&);

struct BuiltInRule {
    const char* extension;
    Probe probe;
};

// Compared in this order; the first equal extension's probe gives the size.
const BuiltInRule kBuiltInRules[] = {
    {"jpg", ProbeJpgSize}, {"pcx", ProbePcxSize}, {"png", ProbePngSize}, {"dds", ProbeDdsSize},
    {"gif", ProbeGifSize}, {"tga", ProbeTgaSize}, {"tif", ProbeTifSize}, {"ogg", ProbeOggSize},
    {"au", ProbeAuSize},   {"aif", ProbeAifSize}, {"wma", ProbeAsfSize}, {"voc", ProbeVocSize},
    {"mid", ProbeMidSize}, {"wmv", ProbeAsfSize}, {"smk", ProbeSmkSize},
};

}  // namespace

bool HasBuiltInRule(const char* extension) {
    for (const BuiltInRule& rule : kBuiltInRules) {
        if (Is(extension, rule.extension)) return true;
    }
    return false;
}

std::int64_t FixedOffsetSize(const HitContext& hit) {
    std::uint32_t field = 0;
    std::uint64_t position = hit.hitOffset + static_cast<std::uint64_t>(hit.sizeOffset);
    ReadLittleEndianInto(hit.source, position, 4, field);
    auto size = static_cast<std::int64_t>(field);
    if (size == 0) return 0;
    if (Is(hit.extension, "wav")) {
        size += 8;
    } else if (Is(hit.extension, "avi")) {
        size += 3000;
    } else if (Is(hit.extension, "bik")) {
        size += 8;
    }
    return size;
}

std::int64_t BuiltInRuleSize(const HitContext& hit, ProbeScratch& scratch) {
    scratch = ProbeScratch{};
    for (const BuiltInRule& rule : kBuiltInRules) {
        if (Is(hit.extension, rule.extension)) return rule.probe(hit, scratch);
    }
    return RestOfSourceSize(hit, scratch);
}

std::int64_t ApplySizeCap(const char* extension, std::int64_t size) {
    for (const SizeCap& row : SizeCapTable) {
        for (const char* name : row.extensions) {
            if (name != nullptr && Is(extension, name)) return size > row.limit ? 0 : size;
        }
    }
    return size;
}

std::int64_t ClampToSource(const HitContext& hit, std::int64_t size) {
    auto rest = static_cast<std::int64_t>(hit.sourceSize - hit.hitOffset);
    return size > rest ? rest : size;
}

std::int64_t ResolveHitSize(const HitContext& hit) {
    return SizeHit(hit, nullptr).size;
}

HitSizing SizeHit(const HitContext& hit, StructureWalker walker) {
    HitSizing sizing;
    if (walker != nullptr) {
        sizing.rule = SizeRule::Structure;
        WalkReader reader(hit);
        WalkResult walked = walker(reader);
        if (reader.Stopped()) {
            sizing.reason = NoFileReason::Stopped;
        } else if (walked.status == WalkStatus::DoesNotHold || walked.size == 0) {
            sizing.reason = NoFileReason::StructureDoesNotHold;
        } else {
            std::uint64_t size =
                walked.size < reader.Available() ? walked.size : reader.Available();
            sizing.size = static_cast<std::int64_t>(size);
            sizing.cutAtSourceEnd = walked.status == WalkStatus::CutAtEnd;
        }
        return sizing;
    }

    ProbeScratch scratch;
    std::int64_t size = 0;
    if (!hit.useBuiltInRule) {
        sizing.rule = SizeRule::SizeField;
        size = FixedOffsetSize(hit);
    } else {
        sizing.rule =
            HasBuiltInRule(hit.extension) ? SizeRule::BuiltInRule : SizeRule::RestOfSource;
        size = BuiltInRuleSize(hit, scratch);
    }
    std::int64_t capped = ApplySizeCap(hit.extension, size);
    sizing.size = ClampToSource(hit, capped);
    sizing.cutAtSourceEnd = sizing.size < capped;
    if (sizing.size <= 0) {
        sizing.reason =
            size > 0 && capped == 0 ? NoFileReason::OverLimit : NoFileReason::NotPositive;
    }
    return sizing;
}

}  // namespace vantrelo
