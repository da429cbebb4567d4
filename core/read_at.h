// Reading the source at an absolute offset for size resolution and the size rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/file_services.h"

namespace vantrelo {

// Reads count bytes at offset into destination. Bytes that do not exist (past the end,
// or at an offset that wrapped below the start) are not delivered and leave destination as
// it was. Returns the count delivered; the size rules never look at it.
inline std::size_t ReadAt(FileHandle source, std::uint64_t offset, std::size_t count,
                          void* destination) {
    return ReadFileAt(source, offset, destination, count);
}

// Nine 32-bit values the built-in rule clears for every hit; the size rules read header
// fields into them.
struct ProbeScratch {
    std::uint32_t value[9] = {};
};

// Reads count (1 to 4) bytes at offset into value as a little-endian number: the bytes
// delivered replace value's low-order bytes, from the lowest upwards, and the rest of value
// stays as it was (0 for a fresh scratch value).
inline void ReadLittleEndianInto(FileHandle source, std::uint64_t offset, std::size_t count,
                                 std::uint32_t& value) {
    std::uint8_t bytes[4] = {};
    std::size_t delivered = ReadAt(source, offset, count, bytes);
    for (std::size_t i = 0; i < delivered; ++i) {
        value = (value & ~(0xFFu << (8 * i))) | (static_cast<std::uint32_t>(bytes[i]) << (8 * i));
    }
}

}  // namespace vantrelo
