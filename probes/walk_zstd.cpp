// Zstandard: the frames of the file back to back, skippable frames among them, each decoded
// whole by libzstd, which checks a frame's content size and checksum where it has them. A
// file has one frame of data at least; one made by a parallel compressor starts with a
// skippable frame.
#include "probes/decode_walk.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kFrameMagic = 0xFD2FB528;

bool Skippable(std::uint32_t magic) {
    return (magic & 0xFFFFFFF0u) == 0x184D2A50u;
}

bool ZstdHead(WalkReader& reader, std::uint64_t at, std::uint64_t& skip) {
    skip = 0;
    std::uint8_t h[5];
    if (!reader.Read(at, h, sizeof h)) return false;
    const std::uint32_t magic = LoadLe32(h);
    // A frame's header descriptor has a reserved bit that is always clear.
    return (magic == kFrameMagic && (h[4] & 0x08) == 0) || Skippable(magic);
}

// Whether a frame of data follows the skippable frames from at.
bool DataFrameAfterSkippable(WalkReader& reader) {
    std::uint64_t at = 0;
    for (int frames = 0; frames < 16; ++frames) {
        std::uint8_t h[8];
        if (!reader.Read(at, h, sizeof h)) return false;
        if (LoadLe32(h) == kFrameMagic) return (h[4] & 0x08) == 0;
        if (!Skippable(LoadLe32(h))) return false;
        at += 8ull + LoadLe32(h + 4);
    }
    return false;
}

}  // namespace

WalkResult WalkZstd(WalkReader& reader) {
    if (!DataFrameAfterSkippable(reader)) return WalkDoesNotHold();
    return WalkStreams(reader, Codec::Zstd, ZstdHead, true);
}

}  // namespace vantrelo
