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
    // After a failure: the operating system's error number, and whether it was the create
    // (no file is left) or a write (the part written so far stays).
    int errorNumber = 0;
    bool createFailed = false;
};

// Returns 0 when the hit is finished (written, discarded, or cut short by Cancel), 1 after a
// failure to create or write, which has been reported and has set g_stopRequested, and
// kNameTaken when a file of that name appeared after the name was chosen (another search
// into the same destination): nothing was touched, and the caller chooses the next name.
inline constexpr int kNameTaken = 2;
int ExtractHit(Host& dialog, const HitContext& hit, const char16_t* outputPath, std::int64_t size,
               int& fileCounter, CopyBlock& block, ExtractionReport* report = nullptr,
               SearchObserver* bytesObserver = nullptr);

// Shows "Not enough disk free space." when the file system said it is full (ENOSPC, or
// EDQUOT for a quota), "Write error." for any other reason, and sets g_stopRequested. With no
// error number (0), it falls back on comparing the hit's size with the free bytes.
void ReportWriteFailure(Host& dialog, const char16_t* outputPath, std::int64_t size,
                        int errorNumber = 0);

// True for the error numbers that mean the destination is full.
bool IsDiskFull(int errorNumber);

}  // namespace vantrelo
