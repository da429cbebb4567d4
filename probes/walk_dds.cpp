// DirectDraw Surface: the 128-byte header (and the DX10 header after it when the pixel
// format says DX10), then every mip level of every cube face, array element or volume
// slice, each sized from the pixel format: 4x4 blocks of 8 or 16 bytes for the compressed
// formats, whole rows of the format's bits per pixel otherwise.
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxDimension = 1u << 16;
constexpr std::uint32_t kMaxArray = 2048;

enum : std::uint32_t {
    kFlagMipMapCount = 0x20000,
    kFlagDepth = 0x800000,
    kPixelAlphaPixels = 0x1,
    kPixelAlpha = 0x2,
    kPixelFourCc = 0x4,
    kPixelRgb = 0x40,
    kPixelYuv = 0x200,
    kPixelLuminance = 0x20000,
    kPixelBumpDuDv = 0x80000,
    kCapsMipMap = 0x400000,
    kCaps2CubeMap = 0x200,
    kCaps2CubeFaces = 0xFC00,  // one bit per face present
    kCaps2Volume = 0x200000,
    kDx10MiscCube = 0x4,
};

// How a level's bytes follow from its width and height.
struct Layout {
    std::uint32_t blockBytes = 0;    // a 4x4 block's bytes, or 0 for a plain layout
    std::uint32_t bitsPerPixel = 0;  // plain layout: rows of (width x bits + 7) / 8 bytes
    std::uint32_t pairBytes = 0;     // packed 4:2:2: every two pixels of a row take this
};

constexpr std::uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

// The legacy header's four-character codes, and the numbered Direct3D formats some
// writers put in the same field.
bool FourCcLayout(std::uint32_t code, Layout& layout) {
    switch (code) {
        case FourCc('D', 'X', 'T', '1'):
        case FourCc('A', 'T', 'I', '1'):
        case FourCc('B', 'C', '4', 'U'):
        case FourCc('B', 'C', '4', 'S'):
            layout.blockBytes = 8;
            return true;
        case FourCc('D', 'X', 'T', '2'):
        case FourCc('D', 'X', 'T', '3'):
        case FourCc('D', 'X', 'T', '4'):
        case FourCc('D', 'X', 'T', '5'):
        case FourCc('A', 'T', 'I', '2'):
        case FourCc('B', 'C', '5', 'U'):
        case FourCc('B', 'C', '5', 'S'):
            layout.blockBytes = 16;
            return true;
        case FourCc('R', 'G', 'B', 'G'):
        case FourCc('G', 'R', 'G', 'B'):
        case FourCc('U', 'Y', 'V', 'Y'):
        case FourCc('Y', 'U', 'Y', '2'):
            layout.pairBytes = 4;
            return true;
        case 36:
        case 110:
        case 113:
        case 115:
            layout.bitsPerPixel = 64;
            return true;
        case 111:
            layout.bitsPerPixel = 16;
            return true;
        case 112:
        case 114:
            layout.bitsPerPixel = 32;
            return true;
        case 116:
            layout.bitsPerPixel = 128;
            return true;
        case 117:
            layout.bitsPerPixel = 8;
            return true;  // CxV8U8
        default:
            return false;
    }
}

// DXGI formats, by their numbers: the first range that holds a format gives its layout.
struct DxgiRange {
    std::uint32_t first;
    std::uint32_t last;
    Layout layout;
};
constexpr DxgiRange kDxgiRanges[] = {
    {1, 4, {0, 128, 0}},    {5, 8, {0, 96, 0}},     {9, 22, {0, 64, 0}},    {23, 47, {0, 32, 0}},
    {48, 59, {0, 16, 0}},   {60, 65, {0, 8, 0}},    {66, 66, {0, 1, 0}},    {67, 67, {0, 32, 0}},
    {68, 69, {0, 0, 4}},    {107, 107, {0, 0, 4}},  {70, 72, {8, 0, 0}},    {79, 81, {8, 0, 0}},
    {73, 78, {16, 0, 0}},   {82, 84, {16, 0, 0}},   {94, 99, {16, 0, 0}},   {85, 86, {0, 16, 0}},
    {87, 93, {0, 32, 0}},   {100, 101, {0, 32, 0}}, {102, 102, {0, 64, 0}}, {108, 109, {0, 0, 8}},
    {115, 115, {0, 16, 0}},
};

// Unknown formats, and planar video formats whose levels this does not size, have none.
bool DxgiLayout(std::uint32_t format, Layout& layout) {
    for (const DxgiRange& range : kDxgiRanges) {
        if (format >= range.first && format <= range.last) {
            layout = range.layout;
            return true;
        }
    }
    return false;
}

std::uint64_t LevelBytes(const Layout& layout, std::uint64_t width, std::uint64_t height) {
    if (layout.blockBytes != 0) return ((width + 3) / 4) * ((height + 3) / 4) * layout.blockBytes;
    if (layout.pairBytes != 0) return ((width + 1) / 2) * layout.pairBytes * height;
    return (width * layout.bitsPerPixel + 7) / 8 * height;
}

std::uint32_t CountBits(std::uint32_t value) {
    std::uint32_t bits = 0;
    for (; value != 0; value &= value - 1) ++bits;
    return bits;
}

// The legacy header's fields.
struct DdsHeader {
    std::uint32_t flags = 0, height = 0, width = 0, depth = 0, mips = 0;
    std::uint32_t pixelFlags = 0, fourCc = 0, bitCount = 0, caps = 0, caps2 = 0;
};

// The magic, then a header of 124 bytes with a pixel format of 32, whose picture is not
// empty and no larger than a writer makes.
bool ReadHeader(WalkReader& reader, DdsHeader& h) {
    std::uint8_t magic[4];
    if (!reader.Read(0, magic, sizeof magic) || magic[0] != 'D' || magic[1] != 'D' ||
        magic[2] != 'S' || magic[3] != ' ') {
        return false;
    }
    std::uint32_t headerSize = 0;
    std::uint32_t pixelSize = 0;
    if (!reader.U32Le(4, headerSize) || !reader.U32Le(8, h.flags) || !reader.U32Le(12, h.height) ||
        !reader.U32Le(16, h.width) || !reader.U32Le(24, h.depth) || !reader.U32Le(28, h.mips) ||
        !reader.U32Le(76, pixelSize) || !reader.U32Le(80, h.pixelFlags) ||
        !reader.U32Le(84, h.fourCc) || !reader.U32Le(88, h.bitCount) ||
        !reader.U32Le(108, h.caps) || !reader.U32Le(112, h.caps2)) {
        return false;
    }
    return headerSize == 124 && pixelSize == 32 && h.width != 0 && h.height != 0 &&
           h.width <= kMaxDimension && h.height <= kMaxDimension;
}

// How the surfaces lie: their layout, where the first begins, how many images (faces or
// array elements, each with its own mip chain), and whether each is a volume.
struct Surfaces {
    Layout layout;
    std::uint64_t dataStart = 128;
    std::uint64_t images = 1;
    bool volume = false;
};

// The DX10 header after the legacy one: a DXGI format, a 2D or 3D texture (or a 1D one
// stored as 2D), and an array of images.
bool Dx10Surfaces(WalkReader& reader, Surfaces& surfaces) {
    std::uint32_t format = 0, dimension = 0, misc = 0, arraySize = 0;
    if (!reader.U32Le(128, format) || !reader.U32Le(132, dimension) || !reader.U32Le(136, misc) ||
        !reader.U32Le(140, arraySize)) {
        return false;
    }
    if (!DxgiLayout(format, surfaces.layout) || dimension < 2 || dimension > 4) return false;
    if (arraySize == 0 || arraySize > kMaxArray) return false;
    surfaces.dataStart = 148;
    surfaces.volume = dimension == 4;
    surfaces.images = arraySize * ((misc & kDx10MiscCube) != 0 ? 6ull : 1ull);
    return true;
}

// The legacy pixel format: a four-character code, or whole bytes of bits per pixel; a cube
// map has the faces its bits name.
bool LegacySurfaces(const DdsHeader& h, Surfaces& surfaces) {
    constexpr std::uint32_t kPlain =
        kPixelRgb | kPixelLuminance | kPixelAlpha | kPixelYuv | kPixelBumpDuDv | kPixelAlphaPixels;
    if ((h.pixelFlags & kPixelFourCc) != 0) {
        if (!FourCcLayout(h.fourCc, surfaces.layout)) return false;
    } else if ((h.pixelFlags & kPlain) != 0) {
        if (h.bitCount == 0 || h.bitCount > 128 || h.bitCount % 8 != 0) return false;
        surfaces.layout.bitsPerPixel = h.bitCount;
    } else {
        return false;
    }
    if ((h.caps2 & kCaps2CubeMap) != 0) {
        surfaces.images = CountBits(h.caps2 & kCaps2CubeFaces);
        if (surfaces.images == 0) return false;
    }
    return true;
}

// The bytes of one image's levels, each half the one before in every dimension.
std::uint64_t ChainBytes(const Layout& layout, const DdsHeader& h, std::uint32_t depth,
                         std::uint32_t levels) {
    std::uint64_t chain = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::uint64_t w = h.width >> level, d = depth >> level;
        const std::uint64_t height = h.height >> level;
        chain += LevelBytes(layout, w == 0 ? 1 : w, height == 0 ? 1 : height) * (d == 0 ? 1 : d);
    }
    return chain;
}

}  // namespace

WalkResult WalkDds(WalkReader& reader) {
    DdsHeader h;
    if (!ReadHeader(reader, h)) return WalkDoesNotHold();
    Surfaces surfaces;
    surfaces.volume = (h.caps2 & kCaps2Volume) != 0 && (h.flags & kFlagDepth) != 0;
    const bool dx10 = (h.pixelFlags & kPixelFourCc) != 0 && h.fourCc == FourCc('D', 'X', '1', '0');
    if (!(dx10 ? Dx10Surfaces(reader, surfaces) : LegacySurfaces(h, surfaces))) {
        return WalkDoesNotHold();
    }
    const std::uint32_t depth = surfaces.volume && h.depth != 0 ? h.depth : 1;
    if (depth > kMaxDimension) return WalkDoesNotHold();

    // The count is the writer's word only when its flag or the mip-map capability says so.
    std::uint32_t levels = 1;
    if (h.mips > 1 && ((h.flags & kFlagMipMapCount) != 0 || (h.caps & kCapsMipMap) != 0)) {
        levels = h.mips;
    }
    if (levels > 32) return WalkDoesNotHold();
    const std::uint64_t chain = ChainBytes(surfaces.layout, h, depth, levels);
    if (chain > (1ull << 62) / surfaces.images) return WalkDoesNotHold();
    return reader.EndsAt(surfaces.dataStart + chain * surfaces.images);
}

}  // namespace vantrelo
