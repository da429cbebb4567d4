// GIF: header and logical screen (and its global colour table), then block by block, each
// image's descriptor, local colour table and data sub-blocks, each extension's sub-blocks,
// to the trailer. A file needs at least one image; an unknown block introducer or extension
// label before the first image is not a GIF, and after one ends a file whose writer left out
// the trailer.
#include <cstring>

#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

// Skips data sub-blocks from distance to the one past their zero-length terminator.
// False when the source ends (or the search stops) first.
bool SkipSubBlocks(WalkReader& reader, std::uint64_t& distance) {
    for (;;) {
        std::uint8_t length = 0;
        if (!reader.Byte(distance, length)) return false;
        distance += 1u + length;
        if (length == 0) return true;
    }
}

std::uint64_t ColourTableBytes(std::uint8_t flags) {
    return (flags & 0x80) != 0 ? 3u << ((flags & 0x07) + 1) : 0;
}

}  // namespace

WalkResult WalkGif(WalkReader& reader) {
    std::uint8_t head[13];
    if (!reader.Read(0, head, sizeof head)) return WalkDoesNotHold();  // nothing to check
    if (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0) {
        return WalkDoesNotHold();
    }
    std::uint64_t at = sizeof head + ColourTableBytes(head[10]);
    int images = 0;
    for (;;) {
        std::uint8_t introducer = 0;
        if (!reader.Byte(at, introducer)) return reader.RanOut();
        if (introducer == 0x3B) {  // trailer
            if (images == 0) return WalkDoesNotHold();
            return reader.EndsAt(at + 1);
        }
        if (introducer == 0x2C) {
            // Left, top, width, height, flags; then the local colour table and the LZW code size.
            std::uint8_t descriptor[10];
            if (!reader.Read(at, descriptor, sizeof descriptor)) return reader.RanOut();
            const auto width = static_cast<unsigned>(descriptor[5] | (descriptor[6] << 8));
            const auto height = static_cast<unsigned>(descriptor[7] | (descriptor[8] << 8));
            if (width == 0 || height == 0) return WalkDoesNotHold();
            at += sizeof descriptor + ColourTableBytes(descriptor[9]);
            std::uint8_t codeSize = 0;
            if (!reader.Byte(at, codeSize)) return reader.RanOut();
            if (codeSize < 1 || codeSize > 11) return WalkDoesNotHold();
            at += 1;
            if (!SkipSubBlocks(reader, at)) return reader.RanOut();
            ++images;
            continue;
        }
        // Some writers leave out the trailer: after a whole image, anything that is no
        // block ends the file.
        if (introducer != 0x21) return images > 0 ? WalkHolds(at) : WalkDoesNotHold();
        std::uint8_t label = 0;
        if (!reader.Byte(at + 1, label)) return reader.RanOut();
        // Graphic control, comment, plain text, application.
        if (label != 0xF9 && label != 0xFE && label != 0x01 && label != 0xFF) {
            return images > 0 ? WalkHolds(at) : WalkDoesNotHold();
        }
        at += 2;
        if (!SkipSubBlocks(reader, at)) return reader.RanOut();
    }
}

}  // namespace vantrelo
