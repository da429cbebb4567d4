// Size rules for video (wmv shares the ASF rule with wma) and the rule for every extension
// without one of its own.
#include "probes/probe_fields.h"
#include "probes/probes.h"

namespace vantrelo {

namespace {

// Where the Smacker rule finds its header fields, counted from the hit.
namespace smk {
constexpr std::uint64_t kWidth = 4;
constexpr std::uint64_t kHeight = 8;
constexpr std::uint64_t kFrames = 12;
}  // namespace smk

}  // namespace

std::int64_t ProbeSmkSize(const HitContext& hit, ProbeScratch& scratch) {
    std::uint32_t width = ReadFieldInto(hit, smk::kWidth, 4, scratch.value[0]);
    std::uint32_t height = ReadFieldInto(hit, smk::kHeight, 4, scratch.value[1]);
    std::uint32_t frames = ReadFieldInto(hit, smk::kFrames, 4, scratch.value[2]);
    // The product wraps at 32 bits and is divided as a signed number, toward zero.
    auto product = static_cast<std::int32_t>(frames * height * width);
    return std::int64_t{product / 10};
}

std::int64_t RestOfSourceSize(const HitContext& hit, ProbeScratch& /*scratch*/) {
    return static_cast<std::int64_t>(hit.sourceSize - hit.hitOffset);
}

}  // namespace vantrelo
