// WebP: a RIFF form of type WEBP whose first chunk is an image's own: a VP8 key frame (its
// frame tag and start code), a VP8L bitstream (its signature byte and version 0), or the
// VP8X header of an extended file (its reserved bits clear). Then the form's chunks must
// tile it, up to the end of the source when that comes first.
#include "probes/iff_chunks.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;
constexpr std::uint8_t kLosslessSignature = 0x2F;
constexpr std::uint32_t kExtendedHeaderSize = 10;

// The first chunk's header and its first 10 bytes: one of the three image chunks.
bool ImageChunkHolds(const std::uint8_t* chunk) {
    const std::uint32_t size = LoadLe32(chunk + 4);
    const std::uint8_t* body = chunk + 8;
    if (IsChunk(chunk, "VP8 ")) {
        // A key frame (bit 0 clear), version 0 to 3, shown, then 9D 01 2A and the size.
        return size >= 10 && (body[0] & 0x01) == 0 && ((body[0] >> 1) & 7) <= 3 &&
               (body[0] & 0x10) != 0 && body[3] == 0x9D && body[4] == 0x01 && body[5] == 0x2A &&
               (LoadLe16(body + 6) & 0x3FFF) != 0 && (LoadLe16(body + 8) & 0x3FFF) != 0;
    }
    if (IsChunk(chunk, "VP8L")) {
        // The signature, 14 bits of width and of height less one, alpha, version 0.
        return size >= 5 && body[0] == kLosslessSignature && (body[4] >> 5) == 0;
    }
    if (IsChunk(chunk, "VP8X")) {
        // Reserved: the flags' two low bits and top bit, and the three bytes after them.
        return size == kExtendedHeaderSize && (body[0] & 0xC1) == 0 && body[1] == 0 &&
               body[2] == 0 && body[3] == 0;
    }
    return false;
}

}  // namespace

WalkResult WalkWebp(WalkReader& reader) {
    std::uint8_t header[12 + 8 + 10];
    if (!reader.Read(0, header, sizeof header)) return WalkDoesNotHold();
    const std::uint32_t size = LoadLe32(header + 4);
    if (!IsChunk(header, "RIFF") || !IsChunk(header + 8, "WEBP") || size == kUnknownSize ||
        size < 4 + 8 + 10 || !ImageChunkHolds(header + 12)) {
        return WalkDoesNotHold();
    }
    switch (FormChunksHold(reader, 12, 8ull + size, false)) {
        case WalkStatus::Holds:
            return reader.EndsAt(8ull + size);
        case WalkStatus::CutAtEnd:
            return reader.RanOut();
        default:
            break;
    }
    // The image chunk, checked above, cut by the end of the source inside the form.
    const std::uint64_t imageEnd = 20ull + LoadLe32(header + 16);
    const bool cut = imageEnd > reader.Available() && imageEnd <= 8ull + size;
    return cut && !reader.Stopped() ? reader.RanOut() : WalkDoesNotHold();
}

}  // namespace vantrelo
