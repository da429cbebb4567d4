// The walk over PCX run-length data that gives the picture's length in the source.
#pragma once

#include <cstdint>

#include "core/scan_window.h"

namespace vantrelo {

// Counts the source bytes from start that the encoded lines take, up to and including the
// step that completes line lineTarget, or to the end of the source. A line is complete when
// its fill equals bytesPerLine exactly: a run that carries the fill past it means no further
// line is counted. Reads in blocks of the hit's window length into hit.buffers->walk.
std::uint64_t PcxLineWalk(const HitContext& hit, std::uint64_t start, std::uint32_t bytesPerLine,
                          std::uint32_t lineTarget);

}  // namespace vantrelo
