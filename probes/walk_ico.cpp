// Windows icon (ico) and cursor (cur): the directory (reserved 0, type 1 or 2, the count of
// images) and its 16-byte entries, each the size and offset of one image, which must lie
// after the directory and be a bitmap's info header as wide as the entry (and twice as
// high: the colour rows and the mask) or a PNG signature with a header of the entry's size.
// The file ends where the image that reaches furthest ends.
#include <cstring>

#include "probes/first_look.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxImages = 255;
constexpr std::uint32_t kEntryLength = 16;
constexpr std::uint32_t kMinImage = 40;        // the shortest info header; any PNG is longer
constexpr std::uint32_t kMaxImage = 1u << 26;  // a 4096 x 4096 bitmap of 32 bits a pixel
constexpr std::uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// An entry's width or height byte: 0 stands for 256 (or more, for a PNG).
std::uint32_t EntryDimension(std::uint8_t b) {
    return b == 0 ? 256u : b;
}

// The image an entry points to: a PNG whose header agrees with the entry, or a bitmap info
// header of one plane and an icon's depth, as wide as the entry and with room for its mask.
Part ImageHolds(WalkReader& reader, const std::uint8_t* entry) {
    const std::uint64_t offset = LoadLe32(entry + 12);
    std::uint8_t h[24];
    if (!reader.Read(offset, h, sizeof h)) return Part::RanOut;
    const std::uint32_t width = EntryDimension(entry[0]);
    const std::uint32_t height = EntryDimension(entry[1]);
    if (std::memcmp(h, kPngSignature, sizeof kPngSignature) == 0) {
        if (LoadBe32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) {
            return Part::DoesNotHold;
        }
        const std::uint32_t pngWidth = LoadBe32(h + 16);
        const std::uint32_t pngHeight = LoadBe32(h + 20);
        const bool fits = (entry[0] == 0 ? pngWidth >= 256 : pngWidth == width) &&
                          (entry[1] == 0 ? pngHeight >= 256 : pngHeight == height);
        return fits ? Part::Holds : Part::DoesNotHold;
    }
    const std::uint32_t headerSize = LoadLe32(h);
    const std::uint32_t bmpWidth = LoadLe32(h + 4);
    const std::uint32_t bmpHeight = LoadLe32(h + 8);
    const std::uint32_t planes = LoadLe16(h + 12);
    const std::uint32_t depth = LoadLe16(h + 14);
    const bool knownHeader = headerSize == 40 || headerSize == 108 || headerSize == 124;
    const bool knownDepth =
        depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    // Some writers give the colour rows' height alone.
    const bool fits = bmpWidth == width && (bmpHeight == 2 * height || bmpHeight == height);
    return knownHeader && knownDepth && planes == 1 && fits ? Part::Holds : Part::DoesNotHold;
}

// The directory's six bytes: reserved 0, type 1 or 2, a count of 1 to kMaxImages.
bool DirectoryHolds(const std::uint8_t* h) {
    const std::uint32_t type = LoadLe16(h + 2);
    const std::uint32_t count = LoadLe16(h + 4);
    return LoadLe16(h) == 0 && (type == 1 || type == 2) && count != 0 && count <= kMaxImages;
}

// One entry's fields, from the directory alone: a size an image can have, an offset past the
// directory, and the planes and depth of an icon or the hot spot inside a cursor.
bool EntryHolds(const std::uint8_t* e, bool cursor, std::uint64_t directoryEnd) {
    const std::uint32_t planes = LoadLe16(e + 4);  // a cursor's hot spot
    const std::uint32_t depth = LoadLe16(e + 6);
    const std::uint32_t size = LoadLe32(e + 8);
    const std::uint32_t offset = LoadLe32(e + 12);
    if ((e[3] != 0 && e[3] != 255) || size < kMinImage || size > kMaxImage ||
        offset < directoryEnd) {
        return false;
    }
    if (!cursor) return planes <= 1 && depth <= 32;
    return planes < EntryDimension(e[0]) && depth < EntryDimension(e[1]);
}

std::uint64_t DirectoryEnd(const std::uint8_t* h) {
    return 6 + std::uint64_t{LoadLe16(h + 4)} * kEntryLength;
}

}  // namespace

bool IcoMayHold(const std::uint8_t* start) {
    return DirectoryHolds(start) &&
           EntryHolds(start + 6, LoadLe16(start + 2) == 2, DirectoryEnd(start));
}

WalkResult WalkIco(WalkReader& reader) {
    std::uint8_t h[6];
    if (!reader.Read(0, h, sizeof h) || !DirectoryHolds(h)) return WalkDoesNotHold();
    const std::uint32_t count = LoadLe16(h + 4);
    const bool cursor = LoadLe16(h + 2) == 2;
    const std::uint64_t directoryEnd = DirectoryEnd(h);

    // Every entry's fields first, from the directory alone.
    std::uint8_t entries[kMaxImages * kEntryLength];
    if (!reader.Read(6, entries, count * kEntryLength)) return WalkDoesNotHold();
    std::uint64_t end = directoryEnd;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t* e = entries + k * kEntryLength;
        if (!EntryHolds(e, cursor, directoryEnd)) return WalkDoesNotHold();
        const std::uint64_t imageEnd = std::uint64_t{LoadLe32(e + 12)} + LoadLe32(e + 8);
        if (imageEnd > end) end = imageEnd;
    }

    // Then each image where it lies. One the source cuts leaves the rest of the source, once
    // another has shown the directory to be an icon's.
    bool anyHolds = false;
    bool cut = false;
    for (std::uint32_t k = 0; k < count; ++k) {
        switch (ImageHolds(reader, entries + k * kEntryLength)) {
            case Part::Holds:
                anyHolds = true;
                break;
            case Part::RanOut:
                if (reader.Stopped()) return WalkDoesNotHold();
                cut = true;
                break;
            case Part::DoesNotHold:
                return WalkDoesNotHold();
        }
    }
    if (!anyHolds) return WalkDoesNotHold();
    return cut ? reader.RanOut() : reader.EndsAt(end);
}

}  // namespace vantrelo
