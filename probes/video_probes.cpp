// Size rules for video (wmv shares the ASF rule with wma) and the rule for every extension
// without one of its own.
#include "probes/probe_fields.h"
#include "probes/probes.h"

namespace vantrelo {

std::int64_t ProbeSmkSize(const HitContext& hit, ProbeScratch& scratch) {
    std::uint32_t width = ReadFieldInto(hit, 4, 4, scratch.value[0]);
    std::uint32_t height = ReadFieldInto(hit, 8, 4, scratch.value[1]);
    std::uint32_t frames = ReadFieldInto(hit, 12, 4, scratch.value[2]);
    // The product wraps at 32 bits and is divided as a signed number, toward zero.
    auto product = static_cast<std::int32_t>(frames * height * width);
    return std::int64_t{product / 10};
}

std::int64_t RestOfSourceSize(const HitContext& hit, ProbeScratch& /*scratch*/) {
    return static_cast<std::int64_t>(hit.sourceSize - hit.hitOffset);
}

}  // namespace vantrelo
