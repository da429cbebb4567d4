// The built-in size rules: for a kind whose catalogue entry names no size field, its
// lower-cased extension picks one of these. Each returns an estimate of the embedded
// file's length (0 or less: no file) and changes nothing of the scan.
#pragma once

#include <cstdint>

#include "core/read_at.h"
#include "core/scan_window.h"

namespace vantrelo {

// Still images.
std::int64_t ProbeJpgSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbePcxSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbePngSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbeDdsSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbeGifSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbeTgaSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbeTifSize(const HitContext& hit, ProbeScratch& scratch);

// Sound.
std::int64_t ProbeOggSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbeAuSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbeAifSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbeAsfSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbeVocSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t ProbeMidSize(const HitContext& hit, ProbeScratch& scratch);

// Video, and every other extension.
std::int64_t ProbeSmkSize(const HitContext& hit, ProbeScratch& scratch);
std::int64_t RestOfSourceSize(const HitContext& hit, ProbeScratch& scratch);

}  // namespace vantrelo
