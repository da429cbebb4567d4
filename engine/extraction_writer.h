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

// Where a file's bytes lie when it is in two pieces: its first joinAt bytes at the hit, the
// rest from resumeAt bytes after the hit on. joinAt 0: one piece.
struct FilePieces {
    std::uint64_t joinAt = 0;
    std::uint64_t resumeAt = 0;
};

// Returns 0 when the hit is finished (written, discarded, or cut short by Cancel), 1 after a
// failure to create or write, which has been reported and has set g_stopRequested, and
// kNameTaken when anything took the name after it was chosen (another search into the same
// destination): nothing was touched, and the caller chooses the next name.
inline constexpr int kNameTaken = 2;
int ExtractHit(Host& dialog, const HitContext& hit, const char16_t* outputPath, std::int64_t size,
               int& fileCounter, CopyBlock& block, ExtractionReport* report = nullptr,
               SearchObserver* bytesObserver = nullptr, FilePieces pieces = {});

// Shows "Not enough disk free space." when the file system said it is full (ENOSPC, or
// EDQUOT for a quota), "Write error." for any other reason, and sets g_stopRequested. With no
// error number (0), it falls back on comparing the hit's size with the free bytes.
void ReportWriteFailure(Host& dialog, const char16_t* outputPath, std::int64_t size,
                        int errorNumber = 0);

// True for the error numbers that mean the destination is full.
bool IsDiskFull(int errorNumber);

}  // namespace vantrelo
