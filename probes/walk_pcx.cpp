// PCX: the 128-byte header (its fields in range), the run-length data of (Ymax - Ymin + 1)
// lines of planes x bytes-per-line decoded bytes, then the 769-byte palette of a 256-colour
// version 5 picture only where its 0C marker follows the data (or one run packet past it,
// which some writers leave). Writers leave the header's filler blank: a header that does
// not is believed only for a small picture, so that a stray one gives no long walk.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::size_t kFillerStart = 74;
constexpr std::uint64_t kMostBytesWithoutBlankFiller = 1u << 20;

}  // namespace

WalkResult WalkPcx(WalkReader& reader) {
    std::uint8_t header[128];
    if (!reader.Read(0, header, sizeof header)) return WalkDoesNotHold();  // nothing to check
    const std::uint8_t version = header[1];
    const std::uint8_t depth = header[3];
    const std::uint32_t xMin = LoadLe16(header + 4);
    const std::uint32_t yMin = LoadLe16(header + 6);
    const std::uint32_t xMax = LoadLe16(header + 8);
    const std::uint32_t yMax = LoadLe16(header + 10);
    const std::uint8_t planes = header[65];
    const std::uint32_t bytesPerLine = LoadLe16(header + 66);
    const std::uint32_t paletteInfo = LoadLe16(header + 68);
    if (header[0] != 0x0A || !(version == 0 || (version >= 2 && version <= 5)) || header[2] != 1 ||
        !(depth == 1 || depth == 2 || depth == 4 || depth == 8) || xMax < xMin || yMax < yMin ||
        planes == 0 || planes > 4 || header[64] != 0 || paletteInfo > 2) {
        return WalkDoesNotHold();
    }
    // A line holds at least the picture's width, padded by at most a few bytes.
    const std::uint32_t needed = ((xMax - xMin + 1u) * depth + 7u) / 8u;
    if (bytesPerLine < needed || bytesPerLine - needed > 3) return WalkDoesNotHold();

    const std::uint64_t total =
        static_cast<std::uint64_t>(yMax - yMin + 1u) * planes * bytesPerLine;
    bool blankFiller = true;
    for (std::size_t k = kFillerStart; k < sizeof header; ++k)
        blankFiller = blankFiller && header[k] == 0;
    if (!blankFiller && total > kMostBytesWithoutBlankFiller) return WalkDoesNotHold();
    std::uint64_t decoded = 0;
    std::uint64_t at = sizeof header;
    std::uint8_t chunk[4096];
    while (decoded < total) {
        if (at >= reader.Available()) return reader.RanOut();
        const std::uint64_t left = reader.Available() - at;
        const std::size_t count =
            left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
        if (!reader.Read(at, chunk, count)) return reader.RanOut();
        std::size_t i = 0;
        while (i < count && decoded < total) {
            const std::uint8_t lead = chunk[i];
            if (lead >= 0xC0) {
                if (i + 1 >= count) break;  // its value byte is in the next chunk
                decoded += lead & 0x3Fu;
                i += 2;
            } else {
                decoded += 1;
                i += 1;
            }
        }
        if (i == 0) return reader.RanOut();  // a run's lead byte that ends the source
        at += i;
    }

    if (version == 5 && depth == 8 && planes == 1) {
        std::uint8_t marker = 0;
        if (reader.Byte(at, marker) && marker == 0x0C) return reader.EndsAt(at + 769);
        // Some writers put one run packet more after the last line, before the palette.
        std::uint8_t lead = 0;
        if (reader.Byte(at, lead) && lead >= 0xC0 && reader.Byte(at + 2, marker) &&
            marker == 0x0C) {
            return reader.EndsAt(at + 2 + 769);
        }
        if (reader.Stopped()) return WalkDoesNotHold();
    }
    return WalkHolds(at);
}

}  // namespace vantrelo
