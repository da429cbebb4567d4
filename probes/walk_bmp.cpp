// BMP: the file header and the info header (its size one of the known ones, one plane, a bit
// depth and compression that go together), the palette and masks before the pixel data, and
// the pixel data itself: rows padded to four bytes, or the RLE codes to their end-of-bitmap,
// or the stated image size for JPEG and PNG data. The file-size field is taken where it
// agrees with that, and the computed end where the writer left it 0 or it disagrees.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

constexpr std::uint32_t kMaxDimension = 1u << 20;
// Bytes a file-size field may claim beyond the computed end: writers pad the pixel data,
// and some put a colour profile after it that a 40-byte header does not point to.
constexpr std::uint64_t kTrailerSlack = 1u << 20;


bool KnownInfoHeaderSize(std::uint32_t size) {
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 ||
           size == 108 || size == 124;
}

bool DepthFitsCompression(std::uint32_t depth, std::uint32_t compression) {
    switch (compression) {
        case kRgb:
            return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 ||
                   depth == 32;
        case kRle8:
            return depth == 8;
        case kRle4:
            return depth == 4;
        case kBitFields:
        case kAlphaBitFields:
            return depth == 16 || depth == 32;
        case kJpeg:
        case kPng:
            return depth == 0 || depth == 24 || depth == 32;
        default:
            return false;
    }
}

// Walks RLE8 or RLE4 codes from distance to one past their end-of-bitmap code.
// False when the source ends (or the search stops) first; DoesNotHold-worthy codes cannot
// occur, since every pair of bytes is a code.
bool WalkRle(WalkReader& reader, std::uint64_t& distance, bool fourBit) {
    for (;;) {
        std::uint8_t pair[2];
        if (!reader.Read(distance, pair, 2)) return false;
        distance += 2;
        if (pair[0] != 0) continue;  // a run of pair[0] pixels
        if (pair[1] == 1) return true;
        if (pair[1] == 0) continue;  // end of line
        if (pair[1] == 2) {          // delta: two bytes of offsets
            distance += 2;
            continue;
        }
        // Absolute mode: pair[1] pixels, padded to a 16-bit boundary.
        std::uint64_t bytes = fourBit ? (pair[1] + 1u) / 2u : pair[1];
        distance += (bytes + 1u) & ~std::uint64_t{1};
    }
}

}  // namespace

WalkResult WalkBmp(WalkReader& reader) {
    // File header (14) and the longest info header (124).
    std::uint8_t head[14 + 124] = {};
    if (!reader.Read(0, head, 18)) return WalkDoesNotHold();  // nothing to check
    if (head[0] != 'B' || head[1] != 'M') return WalkDoesNotHold();
    const std::uint64_t sizeField = LoadLe32(head + 2);
    const std::uint64_t pixelOffset = LoadLe32(head + 10);
    const std::uint32_t infoSize = LoadLe32(head + 14);
    if (!KnownInfoHeaderSize(infoSize)) return WalkDoesNotHold();
    if (!reader.Read(18, head + 18, infoSize - 4u)) return WalkDoesNotHold();

    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t depth = 0;
    std::uint32_t compression = kRgb;
    std::uint64_t imageSize = 0;
    std::uint64_t coloursUsed = 0;
    std::uint64_t entryBytes = 4;
    if (infoSize == 12) {  // the old core header: 16-bit fields, 3-byte palette entries
        width = LoadLe16(head + 18);
        height = LoadLe16(head + 20);
        planes = LoadLe16(head + 22);
        depth = LoadLe16(head + 24);
        entryBytes = 3;
    } else {
        const auto signedHeight = static_cast<std::int32_t>(LoadLe32(head + 22));
        width = LoadLe32(head + 18);
        // A negative height is a top-down picture.
        height = signedHeight < 0 ? 0u - static_cast<std::uint64_t>(signedHeight)
                                  : static_cast<std::uint64_t>(signedHeight);
        planes = LoadLe16(head + 26);
        depth = LoadLe16(head + 28);
        if (infoSize >= 40) {
            compression = LoadLe32(head + 30);
            imageSize = LoadLe32(head + 34);
            coloursUsed = LoadLe32(head + 46);
        }
        if (signedHeight < 0 && (compression == kRle8 || compression == kRle4)) {
            return WalkDoesNotHold();
        }
    }
    if (planes != 1 || width == 0 || height == 0 || width > kMaxDimension ||
        height > kMaxDimension || !DepthFitsCompression(depth, compression)) {
        return WalkDoesNotHold();
    }
    if (depth <= 8 && depth != 0) {
        if (coloursUsed > (1u << depth)) return WalkDoesNotHold();
        if (coloursUsed == 0) coloursUsed = 1u << depth;
    } else if (coloursUsed > 65536) {
        return WalkDoesNotHold();
    }
    // A 40-byte header keeps its bit masks after it; the longer ones hold them inside.
    std::uint64_t masks = 0;
    if (infoSize == 40 && compression == kBitFields) masks = 12;
    if (infoSize == 40 && compression == kAlphaBitFields) masks = 16;
    const std::uint64_t headers = 14u + infoSize + masks;
    const std::uint64_t palette = coloursUsed * entryBytes;
    // The palette may be shorter than the depth allows, but the pixels never start inside
    // the headers.
    if (pixelOffset < headers) return WalkDoesNotHold();
    const bool paletteWhole = pixelOffset >= headers + palette;

    std::uint64_t end = 0;
    bool walked = false;
    if (compression == kRle8 || compression == kRle4) {
        end = pixelOffset;
        if (!WalkRle(reader, end, compression == kRle4)) return reader.RanOut();
        walked = true;
    } else if (compression == kJpeg || compression == kPng) {
        if (imageSize == 0) return WalkDoesNotHold();
        end = pixelOffset + imageSize;
    } else {
        const std::uint64_t stride = (width * depth + 31u) / 32u * 4u;
        end = pixelOffset + stride * height;
    }
    // An embedded colour profile of a version 5 header may follow the pixels.
    if (infoSize == 124 && LoadLe32(head + 14 + 56) == 0x4D424544u) {  // 'MBED'
        const std::uint64_t profileEnd =
            14u + static_cast<std::uint64_t>(LoadLe32(head + 14 + 112)) + LoadLe32(head + 14 + 116);
        if (profileEnd > end) end = profileEnd;
    }

    const bool fieldAgrees = sizeField >= end && sizeField - end <= kTrailerSlack;
    if (fieldAgrees) end = sizeField;
    if (end <= reader.Available()) return WalkHolds(end);
    // The source ends first. A walked RLE ran out above; for sizes from header fields alone
    // the fields must agree with each other and the palette must be whole before the rest
    // of the source is taken.
    if (walked) return reader.RanOut();
    if ((sizeField != 0 && !fieldAgrees) || !paletteWhole) return WalkDoesNotHold();
    return reader.RanOut();
}

}  // namespace vantrelo
