#include "probes/probes.h"

namespace vantrelo {

// Placeholder rules: the rest of the source until the real rules land.
std::int64_t ProbeSmkSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }

std::int64_t RestOfSourceSize(const HitContext& hit, ProbeScratch& /*scratch*/) {
    return static_cast<std::int64_t>(hit.sourceSize - hit.hitOffset);
}

}  // namespace vantrelo
