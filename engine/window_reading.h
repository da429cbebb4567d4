// Reads one window of a search: its bytes, the source's own bytes just past it, then 00.
#pragma once

#include <cstdint>

#include "core/file_services.h"
#include "core/scan_window.h"

namespace vantrelo {

// Reads the length bytes of source at start into data, and the look-ahead after them as far
// as the source has bytes; clears the rest of data's kWindowSize + kWindowPadding bytes.
// Returns the count of the source's bytes now at data (bytes a failing read left out, or
// that a shrinking source no longer has, are 00 and are counted as held). Failures to read
// go to source.readErrors, as for every read.
std::uint32_t ReadScanWindow(FileHandle source, std::uint64_t sourceSize, std::uint64_t start,
                             std::uint32_t length, std::uint8_t* data);

}  // namespace vantrelo
