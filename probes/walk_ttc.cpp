// TrueType or OpenType font collection (ttc): the header ("ttcf", version 1 or 2, 1 to
// 1,024 fonts), each font's table directory (see sfnt_tables.h), and a version 2
// collection's signature table; the file ends after the furthest table of any font, or the
// signature, with the zeros that pad it to four bytes.
//
// Left out: bytes after the last table that no table counts.
#include <algorithm>

#include "probes/sfnt_tables.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxFonts = 1024;

}  // namespace

WalkResult WalkTtc(WalkReader& reader) {
    std::uint8_t h[12];
    if (!reader.Read(0, h, sizeof h) || LoadBe32(h) != 0x74746366 /* ttcf */) {
        return WalkDoesNotHold();
    }
    const std::uint32_t major = LoadBe16(h + 4);
    const std::uint32_t fonts = LoadBe32(h + 8);
    if ((major != 1 && major != 2) || LoadBe16(h + 6) != 0 || fonts == 0 || fonts > kMaxFonts) {
        return WalkDoesNotHold();
    }
    const std::uint64_t offsets = 12;
    const std::uint64_t header = offsets + 4 * std::uint64_t{fonts} + (major == 2 ? 12 : 0);
    std::uint64_t end = header;
    bool aligned = true;
    // The fonts' directories in the order they are listed, the first right after the header,
    // as writers lay them out.
    std::uint64_t previous = 0;
    for (std::uint32_t k = 0; k < fonts; ++k) {
        std::uint32_t at = 0;
        if (!reader.U32Be(offsets + 4 * k, at)) return k == 0 ? WalkDoesNotHold() : reader.RanOut();
        if ((k == 0 ? at != header : at <= previous) || at % 4 != 0) return WalkDoesNotHold();
        previous = at;
        const Part part = WalkSfntDirectory(reader, at, end, aligned);
        if (part != Part::Holds) return PartFailed(reader, part);
    }
    if (major == 2) {
        std::uint8_t d[12];
        if (!reader.Read(offsets + 4 * std::uint64_t{fonts}, d, sizeof d)) return reader.RanOut();
        const std::uint32_t tag = LoadBe32(d);
        if (tag == 0x44534947 /* DSIG */) {
            end = std::max<std::uint64_t>(end, std::uint64_t{LoadBe32(d + 8)} + LoadBe32(d + 4));
        } else if (tag != 0) {
            return WalkDoesNotHold();
        }
    }
    WalkResult result = reader.EndsAt(end);
    if (result.status == WalkStatus::Holds)
        result = reader.EndsAt(PaddedFontEnd(reader, end, aligned));
    result.extension = "ttc";
    return result;
}

}  // namespace vantrelo
