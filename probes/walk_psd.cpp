// Photoshop document (psd) and large document (psb): the 26-byte header, then four sections
// in turn, each led by its length: the colour-mode data, the image resources (their blocks
// must tile the section), the layer and mask information (eight-byte length in a psb), and
// the merged image data, whose length follows from the header: raw rows, or PackBits rows
// after a table of their byte counts. Merged image data is never zip-compressed; a
// compression code other than raw or RLE is no file.
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxChannels = 56;
constexpr std::uint32_t kMaxPsdDimension = 30000;
constexpr std::uint32_t kMaxPsbDimension = 300000;
constexpr std::uint64_t kMaxColourModeData = 1u << 20;
constexpr std::uint64_t kHeaderLength = 26;

enum ColourMode : std::uint32_t {
    kBitmap = 0,
    kGrayscale = 1,
    kIndexed = 2,
    kRgb = 3,
    kCmyk = 4,
    kMultichannel = 7,
    kDuotone = 8,
    kLab = 9,
};

bool ModeFitsDepth(std::uint32_t mode, std::uint32_t depth) {
    switch (mode) {
        case kBitmap:
            return depth == 1;
        case kIndexed:
        case kDuotone:
            return depth == 8;
        case kGrayscale:
        case kRgb:
        case kCmyk:
        case kMultichannel:
        case kLab:
            return depth == 8 || depth == 16 || depth == 32;
        default:
            return false;
    }
}

bool IsResourceSignature(const std::uint8_t* b) {
    return std::memcmp(b, "8BIM", 4) == 0 || std::memcmp(b, "MeSa", 4) == 0 ||
           std::memcmp(b, "AgHg", 4) == 0 || std::memcmp(b, "PHUT", 4) == 0 ||
           std::memcmp(b, "DCSR", 4) == 0;
}

// The image resource blocks of [start, end): a signature, an identifier, a Pascal name padded
// to an even length, a length and the data padded to an even length, one after the other to
// the section's end.
Part ResourcesTile(WalkReader& reader, std::uint64_t start, std::uint64_t end) {
    std::uint64_t at = start;
    while (at < end) {
        std::uint8_t head[7];
        if (at + sizeof head > end) return Part::DoesNotHold;
        if (!reader.Read(at, head, sizeof head)) return Part::RanOut;
        if (!IsResourceSignature(head)) return Part::DoesNotHold;
        const std::uint64_t name = (1u + head[6] + 1u) & ~1u;
        std::uint32_t length = 0;
        if (at + 6 + name + 4 > end) return Part::DoesNotHold;
        if (!reader.U32Be(at + 6 + name, length)) return Part::RanOut;
        at += 6 + name + 4 + ((std::uint64_t{length} + 1) & ~std::uint64_t{1});
    }
    return at == end ? Part::Holds : Part::DoesNotHold;
}

// The PackBits rows' byte counts from at, rows of them, each two bytes (four in a psb), none
// more than the worst a row of rowBytes packs to: a writer may break its runs anywhere, and
// at worst gives every byte a header of its own; sum gets their total.
Part RowCounts(WalkReader& reader, std::uint64_t at, std::uint64_t rows, bool large,
               std::uint64_t rowBytes, std::uint64_t& sum) {
    const std::uint64_t worst = 2 * rowBytes + 2;
    const std::uint64_t width = large ? 4 : 2;
    std::uint8_t chunk[512];
    sum = 0;
    for (std::uint64_t done = 0; done < rows;) {
        const std::uint64_t rest = rows - done;
        const std::size_t take =
            static_cast<std::size_t>(rest < sizeof chunk / width ? rest : sizeof chunk / width);
        if (!reader.Read(at + done * width, chunk, take * width)) return Part::RanOut;
        for (std::size_t k = 0; k < take; ++k) {
            const std::uint64_t count = large ? LoadBe32(chunk + 4 * k) : LoadBe16(chunk + 2 * k);
            if (count > worst) return Part::DoesNotHold;
            sum += count;
        }
        done += take;
    }
    return Part::Holds;
}

}  // namespace

WalkResult WalkPsd(WalkReader& reader) {
    std::uint8_t h[kHeaderLength];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    const std::uint32_t version = LoadBe16(h + 4);
    if (std::memcmp(h, "8BPS", 4) != 0 || (version != 1 && version != 2)) {
        return WalkDoesNotHold();
    }
    for (int k = 6; k < 12; ++k) {
        if (h[k] != 0) return WalkDoesNotHold();
    }
    const bool large = version == 2;
    const std::uint64_t channels = LoadBe16(h + 12);
    const std::uint64_t height = LoadBe32(h + 14);
    const std::uint64_t width = LoadBe32(h + 18);
    const std::uint32_t depth = LoadBe16(h + 22);
    const std::uint32_t mode = LoadBe16(h + 24);
    const std::uint32_t maxDimension = large ? kMaxPsbDimension : kMaxPsdDimension;
    if (channels == 0 || channels > kMaxChannels || width == 0 || height == 0 ||
        width > maxDimension || height > maxDimension || !ModeFitsDepth(mode, depth)) {
        return WalkDoesNotHold();
    }

    // The colour-mode data: a palette of 768 bytes for indexed colour, a duotone's
    // specification, nothing for the other modes.
    std::uint32_t colourData = 0;
    if (!reader.U32Be(kHeaderLength, colourData)) return reader.RanOut();
    if ((mode == kIndexed && colourData != 768) || colourData > kMaxColourModeData) {
        return WalkDoesNotHold();
    }
    std::uint64_t at = kHeaderLength + 4 + colourData;

    std::uint32_t resources = 0;
    if (!reader.U32Be(at, resources)) return reader.RanOut();
    const Part tiled = ResourcesTile(reader, at + 4, at + 4 + resources);
    if (tiled != Part::Holds) return PartFailed(reader, tiled);
    at += 4 + std::uint64_t{resources};

    // Layer and mask information: its length, then the layer information's own length,
    // which must fit inside it.
    std::uint8_t lengths[16];
    const std::size_t field = large ? 8 : 4;
    if (!reader.Read(at, lengths, 2 * field)) return reader.RanOut();
    auto load = [&](const std::uint8_t* b) {
        return large ? (std::uint64_t{LoadBe32(b)} << 32) | LoadBe32(b + 4)
                     : std::uint64_t{LoadBe32(b)};
    };
    const std::uint64_t layers = load(lengths);
    if (layers >= (std::uint64_t{1} << 48)) return WalkDoesNotHold();
    if (layers != 0 && (layers < field || load(lengths + field) > layers - field)) {
        return WalkDoesNotHold();
    }
    at += field + layers;

    std::uint32_t compression = 0;
    if (!reader.U16Be(at, compression)) return reader.RanOut();
    at += 2;
    const std::uint64_t rowBytes = (width * depth + 7) / 8;
    const std::uint64_t rows = channels * height;
    if (compression == 0) return reader.EndsAt(at + rows * rowBytes);
    if (compression != 1) return WalkDoesNotHold();
    std::uint64_t packed = 0;
    const Part counted = RowCounts(reader, at, rows, large, rowBytes, packed);
    if (counted != Part::Holds) return PartFailed(reader, counted);
    return reader.EndsAt(at + rows * (large ? 4 : 2) + packed);
}

}  // namespace vantrelo
