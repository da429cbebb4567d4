// How many bytes from a hit belong to the embedded file.
#pragma once

#include <cstdint>

#include "core/read_at.h"
#include "core/scan_window.h"

namespace vantrelo {

// The size for the hit after its kind's limit and the cut at the end of the source.
// 0 or less means the hit yields no file.
std::int64_t ResolveHitSize(const HitContext& hit);

// The parts, for the tests.
std::int64_t FixedOffsetSize(const HitContext& hit);
std::int64_t BuiltInRuleSize(const HitContext& hit, ProbeScratch& scratch);
// Returns 0 for a size above the extension's limit, the size otherwise.
std::int64_t ApplySizeCap(const char* extension, std::int64_t size);
std::int64_t ClampToSource(const HitContext& hit, std::int64_t size);

struct SizeCap {
    const char* extensions[8];
    std::int64_t limit;
};
extern const SizeCap SizeCapTable[5];

}  // namespace vantrelo
