// A bare zlib stream: its two-byte header checked (deflate, a window of at most 32 KiB, no
// preset dictionary, the check bits), the first block's type and a stored block's lengths
// looked at before zlib is set up, since these two bytes are common in any data; then
// inflated whole, its Adler-32 checked. A stream that decodes to nothing is no file.
#include "probes/decode_walk.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

bool ZlibHead(WalkReader& reader, std::uint64_t at, std::uint64_t& skip) {
    skip = 0;
    std::uint8_t h[7];
    if (!reader.Read(at, h, sizeof h)) return false;
    if ((h[0] & 0x0F) != 8 || (h[0] >> 4) > 7 || (h[1] & 0x20) != 0 ||
        ((h[0] << 8) | h[1]) % 31 != 0) {
        return false;
    }
    const unsigned type = (h[2] >> 1) & 3;
    if (type == 3) return false;
    // A stored block: its length and that length's complement, from the next byte on.
    return type != 0 || ((h[3] ^ h[5]) == 0xFF && (h[4] ^ h[6]) == 0xFF);
}

}  // namespace

WalkResult WalkZlib(WalkReader& reader) {
    const WalkResult result = WalkStreams(reader, Codec::Zlib, ZlibHead, false);
    // The empty stream (8 bytes) is all over real data and holds nothing.
    if (result.status == WalkStatus::Holds && result.size <= 8) return WalkDoesNotHold();
    return result;
}

}  // namespace vantrelo
