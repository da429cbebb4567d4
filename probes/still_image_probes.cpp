#include "probes/probes.h"

namespace vantrelo {

// Placeholder rules: the rest of the source until the real rules land.
std::int64_t ProbeJpgSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbePcxSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbePngSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbeDdsSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbeGifSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbeTgaSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbeTifSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }

}  // namespace vantrelo
