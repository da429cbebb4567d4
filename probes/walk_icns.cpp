// Apple icon image (icns): the header ("icns" and the file's length, big-endian), whose
// length is the file's, checked against what the file holds: its elements one after the
// other, each a printable four-character type and a length of at least its own eight bytes,
// ending exactly at the file's length.
//
// Left out: the elements' images are not decoded.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxElements = 4096;

}  // namespace

WalkResult WalkIcns(WalkReader& reader) {
    std::uint8_t h[8];
    if (!reader.Read(0, h, sizeof h) || LoadBe32(h) != 0x69636E73 /* icns */) {
        return WalkDoesNotHold();
    }
    const std::uint64_t length = LoadBe32(h + 4);
    if (length < 16) return WalkDoesNotHold();
    std::uint64_t at = 8;
    for (std::uint32_t k = 0; at < length; ++k) {
        std::uint8_t e[8];
        if (k == kMaxElements || at + 8 > length) return WalkDoesNotHold();
        if (!reader.Read(at, e, sizeof e)) return reader.RanOut();
        for (int c = 0; c < 4; ++c) {
            if (e[c] < 0x20 || e[c] > 0x7E) return WalkDoesNotHold();
        }
        const std::uint64_t size = LoadBe32(e + 4);
        if (size < 8 || size > length - at) return WalkDoesNotHold();
        at += size;
    }
    return reader.EndsAt(length);
}

}  // namespace vantrelo
