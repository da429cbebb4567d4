// The CRC-32 of ISO 3309 (reflected, polynomial EDB88320), as PNG chunks and 7z headers
// keep it, over a few bytes a walk has read: bit by bit, since it only ever checks a header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrelo {

inline std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The CRC-32 of bytes that go on from those whose CRC-32 is crc (0 for none yet), for a field
// read in pieces.
inline std::uint32_t Crc32Continue(std::uint32_t crc, const std::uint8_t* bytes,
                                   std::size_t count) {
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace vantrelo
