// LZ4: the frames of the file back to back, each decoded whole by liblz4, which checks the
// header's checksum and the block and content checksums and content size a frame has.
#include "probes/decode_walk.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

bool Lz4Head(WalkReader& reader, std::uint64_t at, std::uint64_t& skip) {
    skip = 0;
    std::uint8_t h[6];
    if (!reader.Read(at, h, sizeof h) || LoadLe32(h) != 0x184D2204u) return false;
    // Version 01, its reserved bits clear, a block size of 64 KiB to 4 MiB.
    const std::uint8_t flags = h[4];
    const std::uint8_t block = h[5];
    const unsigned sizeId = (block >> 4) & 7;
    return (flags >> 6) == 1 && (flags & 0x02) == 0 && (block & 0x8F) == 0 && sizeId >= 4;
}

}  // namespace

WalkResult WalkLz4(WalkReader& reader) {
    return WalkStreams(reader, Codec::Lz4, Lz4Head, true);
}

}  // namespace vantrelo
