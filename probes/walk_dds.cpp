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

// DXGI formats, by their numbers.
bool DxgiLayout(std::uint32_t format, Layout& layout) {
    if (format >= 1 && format <= 4) {
        layout.bitsPerPixel = 128;
    } else if (format >= 5 && format <= 8) {
        layout.bitsPerPixel = 96;
    } else if (format >= 9 && format <= 22) {
        layout.bitsPerPixel = 64;
    } else if (format >= 23 && format <= 47) {
        layout.bitsPerPixel = 32;
    } else if (format >= 48 && format <= 59) {
        layout.bitsPerPixel = 16;
    } else if (format >= 60 && format <= 65) {
        layout.bitsPerPixel = 8;
    } else if (format == 66) {
        layout.bitsPerPixel = 1;
    } else if (format == 67) {
        layout.bitsPerPixel = 32;
    } else if (format == 68 || format == 69 || format == 107) {
        layout.pairBytes = 4;
    } else if ((format >= 70 && format <= 72) || (format >= 79 && format <= 81)) {
        layout.blockBytes = 8;
    } else if ((format >= 73 && format <= 78) || (format >= 82 && format <= 84) ||
               (format >= 94 && format <= 99)) {
        layout.blockBytes = 16;
    } else if (format >= 85 && format <= 86) {
        layout.bitsPerPixel = 16;
    } else if (format >= 87 && format <= 93) {
        layout.bitsPerPixel = 32;
    } else if (format == 100 || format == 101) {
        layout.bitsPerPixel = 32;
    } else if (format == 102) {
        layout.bitsPerPixel = 64;
    } else if (format == 108 || format == 109) {
        layout.pairBytes = 8;
    } else if (format == 115) {
        layout.bitsPerPixel = 16;
    } else {
        return false;  // unknown, or planar video formats whose levels this does not size
    }
    return true;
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

}  // namespace

WalkResult WalkDds(WalkReader& reader) {
    std::uint8_t magic[4];
    if (!reader.Read(0, magic, sizeof magic) || magic[0] != 'D' || magic[1] != 'D' ||
        magic[2] != 'S' || magic[3] != ' ') {
        return WalkDoesNotHold();
    }
    std::uint32_t headerSize = 0, flags = 0, height = 0, width = 0, depth = 0, mips = 0;
    std::uint32_t pixelSize = 0, pixelFlags = 0, fourCc = 0, bitCount = 0, caps = 0, caps2 = 0;
    if (!reader.U32Le(4, headerSize) || !reader.U32Le(8, flags) || !reader.U32Le(12, height) ||
        !reader.U32Le(16, width) || !reader.U32Le(24, depth) || !reader.U32Le(28, mips) ||
        !reader.U32Le(76, pixelSize) || !reader.U32Le(80, pixelFlags) ||
        !reader.U32Le(84, fourCc) || !reader.U32Le(88, bitCount) || !reader.U32Le(108, caps) ||
        !reader.U32Le(112, caps2)) {
        return WalkDoesNotHold();
    }
    if (headerSize != 124 || pixelSize != 32) return WalkDoesNotHold();
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) {
        return WalkDoesNotHold();
    }

    Layout layout;
    std::uint64_t dataStart = 128;
    std::uint64_t images = 1;  // faces or array elements, each with its own mip chain
    bool volume = (caps2 & kCaps2Volume) != 0 && (flags & kFlagDepth) != 0;
    if ((pixelFlags & kPixelFourCc) != 0 && fourCc == FourCc('D', 'X', '1', '0')) {
        std::uint32_t format = 0, dimension = 0, misc = 0, arraySize = 0;
        if (!reader.U32Le(128, format) || !reader.U32Le(132, dimension) ||
            !reader.U32Le(136, misc) || !reader.U32Le(140, arraySize)) {
            return WalkDoesNotHold();
        }
        if (!DxgiLayout(format, layout) || dimension < 2 || dimension > 4) {
            return WalkDoesNotHold();
        }
        if (arraySize == 0 || arraySize > kMaxArray) return WalkDoesNotHold();
        dataStart = 148;
        volume = dimension == 4;
        images = arraySize * ((misc & kDx10MiscCube) != 0 ? 6ull : 1ull);
    } else {
        if ((pixelFlags & kPixelFourCc) != 0) {
            if (!FourCcLayout(fourCc, layout)) return WalkDoesNotHold();
        } else if ((pixelFlags & (kPixelRgb | kPixelLuminance | kPixelAlpha | kPixelYuv |
                                  kPixelBumpDuDv | kPixelAlphaPixels)) != 0) {
            if (bitCount == 0 || bitCount > 128 || bitCount % 8 != 0) return WalkDoesNotHold();
            layout.bitsPerPixel = bitCount;
        } else {
            return WalkDoesNotHold();
        }
        if ((caps2 & kCaps2CubeMap) != 0) {
            images = CountBits(caps2 & kCaps2CubeFaces);
            if (images == 0) return WalkDoesNotHold();
        }
    }
    if (!volume || depth == 0) depth = 1;
    if (depth > kMaxDimension) return WalkDoesNotHold();

    // The count is the writer's word only when its flag or the mip-map capability says so.
    std::uint32_t levels = 1;
    if (mips > 1 && ((flags & kFlagMipMapCount) != 0 || (caps & kCapsMipMap) != 0)) levels = mips;
    if (levels > 32) return WalkDoesNotHold();

    std::uint64_t chain = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
        std::uint64_t w = width >> level, h = height >> level, d = depth >> level;
        chain += LevelBytes(layout, w == 0 ? 1 : w, h == 0 ? 1 : h) * (d == 0 ? 1 : d);
    }
    if (chain > (1ull << 62) / images) return WalkDoesNotHold();
    return reader.EndsAt(dataStart + chain * images);
}

}  // namespace vantrelo
