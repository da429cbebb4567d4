// bzip2: every stream of the file, back to back (parallel compressors write one a block),
// each decoded whole by libbz2, which checks each block's CRC and the stream's.
#include <cstring>

#include "probes/decode_walk.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

bool Bzip2Head(WalkReader& reader, std::uint64_t at, std::uint64_t& skip) {
    skip = 0;
    std::uint8_t h[10];
    if (!reader.Read(at, h, sizeof h)) return false;
    // "BZh", the block size, then a block's magic or the end of an empty stream.
    static const std::uint8_t kBlock[6] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
    static const std::uint8_t kEnd[6] = {0x17, 0x72, 0x45, 0x38, 0x50, 0x90};
    return h[0] == 'B' && h[1] == 'Z' && h[2] == 'h' && h[3] >= '1' && h[3] <= '9' &&
           (std::memcmp(h + 4, kBlock, 6) == 0 || std::memcmp(h + 4, kEnd, 6) == 0);
}

}  // namespace

WalkResult WalkBzip2(WalkReader& reader) {
    return WalkStreams(reader, Codec::Bzip2, Bzip2Head, true);
}

}  // namespace vantrelo
