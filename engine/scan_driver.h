// Runs a search as the spine of the program knows it: every selected kind, one full pass over
// the source each.
#pragma once

#include "core/host.h"

namespace vantrelo {

// Scans for each selected row in row order. Returns 1 when a kind's scan stopped on a
// failure (already reported), otherwise 0, also after Cancel.
int ScanSelectedFormats(Host& dialog, const char16_t* sourcePath, const char16_t* destinationPath);

// The progress shown before reading the window that starts at windowStart.
int ProgressPercent(unsigned long long windowStart, unsigned long long sourceSize);

}  // namespace vantrelo
