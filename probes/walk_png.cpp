// PNG: the signature, IHDR first (its fields in range and its CRC right), then chunk by chunk
// to IEND and its CRC. Only IHDR's CRC is checked: it is enough to refuse a stray signature,
// and the chunks after it are skipped by their lengths without being read.
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool IsChunkType(const std::uint8_t* type) {
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t c = type[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}


// Bit depths each colour type allows, one bit per depth.
bool DepthFits(std::uint8_t colourType, std::uint8_t depth) {
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

}  // namespace

WalkResult WalkPng(WalkReader& reader) {
    // Signature, then IHDR: length, type, 13 bytes of fields, CRC.
    std::uint8_t head[33];
    if (!reader.Read(0, head, sizeof head)) return WalkDoesNotHold();  // nothing to check
    if (std::memcmp(head, kSignature, sizeof kSignature) != 0) return WalkDoesNotHold();
    const std::uint8_t* ihdr = head + 8;
    if (LoadBe32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return WalkDoesNotHold();
    const std::uint32_t width = LoadBe32(ihdr + 8);
    const std::uint32_t height = LoadBe32(ihdr + 12);
    const std::uint8_t depth = ihdr[16];
    const std::uint8_t colourType = ihdr[17];
    if (width == 0 || height == 0 || width > kMaxChunkLength || height > kMaxChunkLength ||
        !DepthFits(colourType, depth) || ihdr[18] != 0 || ihdr[19] != 0 || ihdr[20] > 1) {
        return WalkDoesNotHold();
    }
    if (Crc32(ihdr + 4, 17) != LoadBe32(ihdr + 21)) return WalkDoesNotHold();

    std::uint64_t at = sizeof head;
    for (;;) {
        std::uint8_t chunk[8];
        if (!reader.Read(at, chunk, sizeof chunk)) return reader.RanOut();
        const std::uint32_t length = LoadBe32(chunk);
        if (length > kMaxChunkLength || !IsChunkType(chunk + 4)) return WalkDoesNotHold();
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            std::uint8_t crc[4];
            if (length != 0) return WalkDoesNotHold();
            if (!reader.Read(at + 8, crc, sizeof crc)) return reader.RanOut();
            // IEND has no data, so its CRC is always the same.
            if (LoadBe32(crc) != 0xAE426082u) return WalkDoesNotHold();
            return reader.EndsAt(at + 12);
        }
        if (std::memcmp(chunk + 4, "IHDR", 4) == 0) return WalkDoesNotHold();
        at += 12u + length;
    }
}

}  // namespace vantrelo
