// Flash video (flv): the header (FLV, version 1, its flags' reserved bits clear, the offset
// of the first tag), the first previous-tag size of 0, then tags: a type (audio, video or
// script data; the filter bit allowed), a data size, a timestamp and a stream ID of 0, the
// data, and the tag's size again after it. The file ends after the last tag whose fields hold
// and whose size after it is its own; a tag cut by the end of the source gives the rest.
//
// Left out: a last tag without its size after it that is not cut by the end of the source
// (the file then ends before that tag).
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kHeaderSize = 9;
constexpr std::uint32_t kMaxHeaderSize = 1024;
constexpr std::uint64_t kTagHeaderSize = 11;

bool IsTagType(std::uint8_t type) {
    if ((type & 0xC0) != 0) return false;  // reserved for the file's own players
    const std::uint8_t kind = type & 0x1F;
    return kind == 8 || kind == 9 || kind == 18;
}

}  // namespace

WalkResult WalkFlv(WalkReader& reader) {
    std::uint8_t h[kHeaderSize];
    if (!reader.Read(0, h, sizeof h) || h[0] != 'F' || h[1] != 'L' || h[2] != 'V' || h[3] != 1 ||
        (h[4] & 0xFA) != 0) {
        return WalkDoesNotHold();
    }
    const std::uint32_t offset = LoadBe32(h + 5);
    std::uint32_t previous = 0;
    if (offset < kHeaderSize || offset > kMaxHeaderSize || !reader.U32Be(offset, previous) ||
        previous != 0) {
        return WalkDoesNotHold();
    }
    std::uint64_t at = offset + 4ull;
    std::uint64_t tags = 0;
    for (;;) {
        if (at == reader.Available()) break;
        std::uint8_t t[kTagHeaderSize];
        if (!reader.Read(at, t, sizeof t)) {
            if (reader.Stopped() || tags == 0) return WalkDoesNotHold();
            return reader.RanOut();
        }
        if (!IsTagType(t[0]) || t[8] != 0 || t[9] != 0 || t[10] != 0) break;
        const std::uint64_t size = (static_cast<std::uint64_t>(t[1]) << 16) | (t[2] << 8) | t[3];
        const std::uint64_t end = at + kTagHeaderSize + size;
        std::uint32_t own = 0;
        if (!reader.U32Be(end, own)) {
            if (reader.Stopped() || (tags == 0 && end > reader.Available())) {
                return WalkDoesNotHold();
            }
            return reader.RanOut();
        }
        if (own != kTagHeaderSize + size) break;
        at = end + 4;
        ++tags;
    }
    if (reader.Stopped() || tags == 0) return WalkDoesNotHold();
    WalkResult result = WalkHolds(at);
    result.extension = "flv";
    return result;
}

}  // namespace vantrelo
