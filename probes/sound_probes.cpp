#include "probes/probes.h"

namespace vantrelo {

// Placeholder rules: the rest of the source until the real rules land.
std::int64_t ProbeOggSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbeAuSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbeAifSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbeAsfSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbeVocSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }
std::int64_t ProbeMidSize(const HitContext& hit, ProbeScratch& scratch) { return RestOfSourceSize(hit, scratch); }

}  // namespace vantrelo
