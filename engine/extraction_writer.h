// Writes a hit's bytes into its output file, or gives the hit back when its size is 0.
#pragma once

#include <cstdint>

#include "core/host.h"
#include "core/scan_window.h"
#include "engine/search_observer.h"

namespace vantrelo {

inline constexpr std::uint32_t kCopyBlockSize = 65535;

// The copy block, set up with the kind's scan so that no hit allocates.
struct CopyBlock {
    std::uint8_t data[kCopyBlockSize];
};

// What became of a hit's copy.
struct ExtractionReport {
    std::uint64_t bytesWritten = 0;
    // The copy ended before its size because the search was asked to stop.
    bool cutByStop = false;
};

// Returns 0 when the hit is finished (written, discarded, or cut short by Cancel) and 1
// after a failure to create or write, which has been reported and has set g_stopRequested.
int ExtractHit(Host& dialog, const HitContext& hit, const char16_t* outputPath, std::int64_t size,
               int& fileCounter, CopyBlock& block, ExtractionReport* report = nullptr,
               SearchObserver* bytesObserver = nullptr);

// Shows "Not enough disk free space." when the hit's size is at least the destination's
// free bytes, "Write error." otherwise, and sets g_stopRequested.
void ReportWriteFailure(Host& dialog, const char16_t* outputPath, std::int64_t size);

}  // namespace vantrelo
