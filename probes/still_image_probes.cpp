// Size rules for still images: the picture's dimensions times a fixed factor, or, for PCX,
// the walk over its encoded lines.
#include <cstring>

#include "probes/pcx_line_walk.h"
#include "probes/probe_fields.h"
#include "probes/probes.h"

namespace vantrelo {

namespace {

// Where the rules find their header fields, counted from the hit (from the marker for JPEG,
// from the image file directory for TIFF).
namespace jpg {
constexpr std::uint8_t kMarkerLead = 0xFF;
constexpr std::uint8_t kBaselineFrame = 0xC0;  // start of frame, baseline
constexpr std::uint64_t kHeightHigh = 5;       // height and width, big-endian, 2 bytes each
}  // namespace jpg

namespace pcx {
constexpr std::uint64_t kVersion = 1;
constexpr std::uint64_t kVerticalResolution = 14;
constexpr std::uint64_t kBytesPerLine = 66;
constexpr std::uint64_t kHeaderSize = 128;
constexpr std::uint32_t kPaletteVersion = 5;
constexpr std::int64_t kPaletteSize = 769;  // the marker byte and 256 RGB triples
}  // namespace pcx

namespace png {
constexpr std::uint64_t kWidth = 16;  // big-endian, as is the height
constexpr std::uint64_t kHeight = 20;
constexpr std::uint64_t kColourType = 25;
constexpr std::uint32_t kTruecolour = 2;
}  // namespace png

namespace dds {
constexpr std::uint64_t kHeight = 12;
constexpr std::uint64_t kWidth = 16;
constexpr std::uint32_t kHeaderSize = 128;
}  // namespace dds

namespace gif {
constexpr std::uint64_t kWidth = 6;
constexpr std::uint64_t kHeight = 8;
}  // namespace gif

namespace tga {
constexpr std::uint64_t kWidth = 12;
constexpr std::uint64_t kHeight = 14;
}  // namespace tga

namespace tif {
constexpr std::uint64_t kDirectoryOffset = 4;
// From the directory: the value fields of its first and second entries, and of the third
// when the first is a subfile type.
constexpr std::uint64_t kFirstValue = 10;
constexpr std::uint64_t kSecondValue = 22;
constexpr std::uint64_t kThirdValue = 34;
}  // namespace tif

}  // namespace

std::int64_t ProbeJpgSize(const HitContext& hit, ProbeScratch& scratch) {
    // The last baseline start-of-frame marker (FF C0) in the window from the hit onwards
    // gives the dimensions; its fields are read from the source, so they may lie past the
    // window. The four scratch values are not cleared between markers: a later marker whose
    // fields lie past the end of the source keeps the earlier marker's bytes.
    std::int64_t size = 0;
    const std::uint8_t* window = hit.window;
    const std::uint32_t length = hit.windowLength;
    std::uint32_t* field = scratch.value;
    for (std::uint32_t j = hit.hitIndex; j + 1 < length; ++j) {
        const void* next = std::memchr(window + j, jpg::kMarkerLead, length - 1 - j);
        if (next == nullptr) break;
        j = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(next) - window);
        if (window[j + 1] != jpg::kBaselineFrame) continue;
        std::uint64_t marker = j - hit.hitIndex;
        for (std::uint32_t k = 0; k < 4; ++k)
            ReadFieldInto(hit, marker + jpg::kHeightHigh + k, 1, field[k]);
        std::uint32_t height = field[0] * 256 + field[1];
        std::uint32_t width = field[2] * 256 + field[3];
        size = SignedSize32(height * width) / 2;
    }
    return size;
}

std::int64_t ProbePcxSize(const HitContext& hit, ProbeScratch& scratch) {
    std::uint32_t version = ReadFieldInto(hit, pcx::kVersion, 1, scratch.value[0]);
    // The vertical-resolution field serves as the line target, and a line is one plane's
    // bytes: the image's bottom edge and plane count are not read.
    std::uint32_t lineTarget = ReadFieldInto(hit, pcx::kVerticalResolution, 2, scratch.value[1]);
    std::uint32_t bytesPerLine = ReadFieldInto(hit, pcx::kBytesPerLine, 2, scratch.value[2]);
    std::uint64_t walked =
        PcxLineWalk(hit, hit.hitOffset + pcx::kHeaderSize, bytesPerLine, lineTarget);
    auto size = static_cast<std::int64_t>(pcx::kHeaderSize + walked);
    // The 256-colour palette, whatever the bit depth.
    if (version == pcx::kPaletteVersion) size += pcx::kPaletteSize;
    return size;
}

std::int64_t ProbePngSize(const HitContext& hit, ProbeScratch& scratch) {
    std::uint32_t* b = scratch.value;
    for (std::uint32_t k = 0; k < 4; ++k) {
        ReadFieldInto(hit, png::kWidth + k, 1, b[k]);
        ReadFieldInto(hit, png::kHeight + k, 1, b[4 + k]);
    }
    std::uint32_t colourType = ReadFieldInto(hit, png::kColourType, 1, b[8]);
    std::uint32_t width = BigEndian32(b[0], b[1], b[2], b[3]);
    std::uint32_t height = BigEndian32(b[4], b[5], b[6], b[7]);
    // Truecolour gets the smaller factor.
    std::uint32_t factor = colourType == png::kTruecolour ? 1 : 3;
    return SignedSize32(height * width * factor);
}

std::int64_t ProbeDdsSize(const HitContext& hit, ProbeScratch& scratch) {
    std::uint32_t height = ReadFieldInto(hit, dds::kHeight, 4, scratch.value[0]);
    std::uint32_t width = ReadFieldInto(hit, dds::kWidth, 4, scratch.value[1]);
    return SignedSize32(width * height * 6 + dds::kHeaderSize);
}

std::int64_t ProbeGifSize(const HitContext& hit, ProbeScratch& scratch) {
    std::uint32_t width = ReadFieldInto(hit, gif::kWidth, 2, scratch.value[0]);
    std::uint32_t height = ReadFieldInto(hit, gif::kHeight, 2, scratch.value[1]);
    return SignedSize32(height * width);
}

std::int64_t ProbeTgaSize(const HitContext& hit, ProbeScratch& scratch) {
    std::uint32_t width = ReadFieldInto(hit, tga::kWidth, 2, scratch.value[0]);
    std::uint32_t height = ReadFieldInto(hit, tga::kHeight, 2, scratch.value[1]);
    return SignedSize32(height * width * 5);
}

std::int64_t ProbeTifSize(const HitContext& hit, ProbeScratch& scratch) {
    // The directory offset is signed and may point before the hit; a position before the
    // start of the source wraps to one that no read reaches, so it delivers nothing. Fields
    // are read little-endian whatever the byte-order mark says.
    std::uint32_t* v = scratch.value;
    auto distance = static_cast<std::int32_t>(ReadFieldInto(hit, tif::kDirectoryOffset, 4, v[0]));
    std::uint64_t directory = hit.hitOffset + static_cast<std::uint64_t>(std::int64_t{distance});
    ReadLittleEndianInto(hit.source, directory + tif::kFirstValue, 4, v[1]);
    ReadLittleEndianInto(hit.source, directory + tif::kSecondValue, 4, v[2]);
    std::uint32_t first = v[1];
    std::uint32_t second = v[2];
    if (first == 0) {
        // A leading subfile-type entry: the width and height follow it.
        ReadLittleEndianInto(hit.source, directory + tif::kSecondValue, 4, v[3]);
        ReadLittleEndianInto(hit.source, directory + tif::kThirdValue, 4, v[4]);
        first = v[3];
        second = v[4];
    }
    return SignedSize32(second * first * 4);
}

}  // namespace vantrelo
