// How the size rules read header fields and turn their 32-bit sums into sizes.
#pragma once

#include <cstdint>

#include "core/read_at.h"
#include "core/scan_window.h"

namespace vantrelo {

// The unsigned field of count bytes (1 to 4, little-endian) at distance from the hit, read
// into a scratch value: bytes past the end of the source are not delivered and stay as the
// value held them.
inline std::uint32_t ReadFieldInto(const HitContext& hit, std::uint64_t distance, std::size_t count,
                                   std::uint32_t& value) {
    ReadLittleEndianInto(hit.source, hit.hitOffset + distance, count, value);
    return value;
}

// A size worked out in 32-bit wrap-around arithmetic: the result counts as signed, so a top
// bit set gives a negative size (no file).
inline std::int64_t SignedSize32(std::uint32_t wrapped) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(wrapped));
}

// Big-endian join of four single bytes, most significant first.
inline std::uint32_t BigEndian32(std::uint32_t b0, std::uint32_t b1, std::uint32_t b2,
                                 std::uint32_t b3) {
    return (b0 << 24) | (b1 << 16) | (b2 << 8) | b3;
}

}  // namespace vantrelo
