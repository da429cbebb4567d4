// Sun/NeXT audio: a big-endian header giving the data's offset and size, so the file ends
// at offset + size. The fields that must make sense (a defined encoding, a rate, a channel
// count, an offset past the 24 header bytes) are checked first, since the size alone would
// let a stray ".snd" claim anything. A size of "unknown" (all ones) tells no end: no file.
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;
constexpr std::uint32_t kMaxOffset = 1u << 20;  // the header and its annotation
constexpr std::uint32_t kMaxChannels = 1024;

constexpr std::uint32_t kMaxRate = 10000000;
// Encodings 1 to 27: mu-law, linear 8 to 32 bits, float, double, the DSP forms, the G.72x
// ADPCMs, A-law.
constexpr std::uint32_t kLastEncoding = 27;

}  // namespace

WalkResult WalkAu(WalkReader& reader) {
    std::uint8_t magic[4];
    std::uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
    if (!reader.Read(0, magic, 4) || magic[0] != '.' || magic[1] != 's' || magic[2] != 'n' ||
        magic[3] != 'd' || !reader.U32Be(4, offset) || !reader.U32Be(8, size) ||
        !reader.U32Be(12, encoding) || !reader.U32Be(16, rate) || !reader.U32Be(20, channels)) {
        return WalkDoesNotHold();
    }
    if (offset < 24 || offset > kMaxOffset || encoding == 0 || encoding > kLastEncoding ||
        rate == 0 || rate > kMaxRate || channels == 0 || channels > kMaxChannels ||
        size == kUnknownSize) {
        return WalkDoesNotHold();
    }
    return reader.EndsAt(static_cast<std::uint64_t>(offset) + size);
}

}  // namespace vantrelo
