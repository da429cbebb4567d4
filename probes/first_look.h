// A walker's first look: the few bytes at a file's start by which it refuses most hits that
// are no file of its format. The search takes it where those bytes are in the window it
// holds, before a hit is listed or walked; each of these walkers begins with the same test,
// so that a hit refused either way gives the same: no file.
#pragma once

#include <cstdint>

#include "probes/structure_walkers.h"

namespace vantrelo {

struct FirstLook {
    // False when the count bytes from the file's first one on show that the hit is no file
    // of the walker's format.
    bool (*mayHold)(const std::uint8_t* start);
    std::uint32_t count;
};

// The first look that walker begins with, or null where it has none.
const FirstLook* FindFirstLook(StructureWalker walker);

// The tests, each in its walker's file.
bool IcoMayHold(const std::uint8_t* start);
bool TgaMayHold(const std::uint8_t* start);
bool TgaWithIdMayHold(const std::uint8_t* start);
bool ModMayHold(const std::uint8_t* start);

}  // namespace vantrelo
