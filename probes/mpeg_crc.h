// The CRC-32 of MPEG systems (polynomial 04C11DB7, not reflected, no final inversion), as the
// tables of a transport stream keep it: over a section with its CRC the result is 0. Bit by
// bit, since a walk checks one short section with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrelo {

inline std::uint32_t MpegCrc32(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= static_cast<std::uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc << 1) ^ (0x04C11DB7u & (0u - (crc >> 31)));
        }
    }
    return crc;
}

}  // namespace vantrelo
