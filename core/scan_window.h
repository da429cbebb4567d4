// The block of the source that the scan is searching, and what a hit hands on.
#pragma once

#include <cstdint>

#include "core/file_services.h"
#include "core/host.h"

namespace vantrelo {

inline constexpr std::uint32_t kWindowSize = 65535;
// Bytes kept past the window's data and cleared with it: a match test reaches nine past
// the data and reads 00 there, and the vector search loads whole blocks beyond it.
inline constexpr std::uint32_t kWindowPadding = 128;

struct ScanWindow {
    std::uint64_t start = 0;
    std::uint32_t length = kWindowSize;
    alignas(64) std::uint8_t data[kWindowSize + kWindowPadding];
};

// Blocks that the walking size rules read into. They belong to one kind's scan and are
// set up with it, so nothing is allocated per hit.
inline constexpr std::uint32_t kOggPageBufferSize = 66000;
inline constexpr std::uint32_t kStructureBlockSize = 65536;
struct ProbeBuffers {
    std::uint8_t walk[kWindowSize];               // PCX line walk
    std::uint8_t oggPages[kOggPageBufferSize];    // Ogg page walk
    std::uint8_t asf[kWindowSize];                // ASF header search
    std::uint8_t structure[kStructureBlockSize];  // the block a structure walk reads through
};

// One hit, as size resolution and the size rules see it. All read-only: nothing a hit
// sets off changes the scan's window, its start or its length.
struct HitContext {
    FileHandle source;
    std::uint64_t sourceSize = 0;
    std::uint64_t hitOffset = 0;
    std::uint64_t windowStart = 0;
    const std::uint8_t* window = nullptr;
    std::uint32_t windowLength = 0;
    std::uint32_t hitIndex = 0;
    const char* extension = "";
    bool useBuiltInRule = true;
    std::uint32_t sizeOffset = 0;
    ProbeBuffers* buffers = nullptr;
    // The window a structure walk lets run between its blocks; none in tests that need none.
    Host* host = nullptr;
};

}  // namespace vantrelo
