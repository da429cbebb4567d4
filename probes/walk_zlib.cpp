// A bare zlib stream: its two-byte header checked (deflate, a window of at most 32 KiB, no
// preset dictionary, the check bits), the first block's type, a stored block's lengths and a
// dynamic block's code counts and code-length code looked at before zlib is set up, since
// these two bytes are common in any data; then inflated whole, its Adler-32 checked. A
// stream that decodes to nothing is no file.
#include "probes/decode_walk.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

// A dynamic block's header: at most 286 literal and length codes and 30 distance codes, and
// code lengths for the code-length alphabet that make a complete prefix code (the sum of
// 2^-length over them is 1), as zlib requires before it decodes anything.
// block holds the header's 10 bytes (its longest: 17 bits, then 19 lengths of 3 bits).
bool DynamicHeaderHolds(const std::uint8_t* block) {
    unsigned at = 0;  // in bits, the first bit of each byte its lowest
    const auto take = [&](unsigned count) {
        unsigned value = 0;
        for (unsigned k = 0; k < count; ++k, ++at) {
            value |= ((block[at / 8] >> (at % 8)) & 1u) << k;
        }
        return value;
    };
    take(3);  // the final-block bit and the type
    const unsigned literals = take(5);
    const unsigned distances = take(5);
    const unsigned lengths = take(4) + 4;
    if (literals > 29 || distances > 29) return false;
    unsigned kraft = 0;  // in 128ths
    for (unsigned k = 0; k < lengths; ++k) {
        const unsigned length = take(3);
        if (length != 0) kraft += 128u >> length;
    }
    return kraft == 128;
}

bool ZlibHead(WalkReader& reader, std::uint64_t at, std::uint64_t& skip) {
    skip = 0;
    std::uint8_t h[12];
    if (!reader.Read(at, h, sizeof h)) return false;
    if ((h[0] & 0x0F) != 8 || (h[0] >> 4) > 7 || (h[1] & 0x20) != 0 ||
        ((h[0] << 8) | h[1]) % 31 != 0) {
        return false;
    }
    switch ((h[2] >> 1) & 3) {
        case 0:  // stored: its length and that length's complement, from the next byte on
            return (h[3] ^ h[5]) == 0xFF && (h[4] ^ h[6]) == 0xFF;
        case 1:  // fixed codes: only decoding tells
            return true;
        case 2:
            return DynamicHeaderHolds(h + 2);
        default:
            return false;
    }
}

}  // namespace

WalkResult WalkZlib(WalkReader& reader) {
    const WalkResult result = WalkStreams(reader, Codec::Zlib, ZlibHead, false);
    // The empty stream (8 bytes) is all over real data and holds nothing.
    if (result.status == WalkStatus::Holds && result.size <= 8) return WalkDoesNotHold();
    return result;
}

}  // namespace vantrelo
