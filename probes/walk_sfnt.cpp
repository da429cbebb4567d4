// TrueType and OpenType font (ttf, otf): the table directory (see sfnt_tables.h), and the
// file's end after its furthest table, with the zeros that pad that table to four bytes.
// The file's type, for its name: "otf" for outlines in CFF (version "OTTO"), "ttf" for the
// rest.
//
// Left out: bytes after the last table that no table counts (some writers append a
// signature or junk); a font whose directory's search fields are not the ones its table
// count gives gives no file.
#include "probes/sfnt_tables.h"
#include "probes/structure_walkers.h"

namespace vantrelo {

WalkResult WalkSfnt(WalkReader& reader) {
    // A directory the source cuts before its table count cannot be checked.
    std::uint32_t version = 0;
    if (!reader.U32Be(8, version) || !reader.U32Be(0, version)) return WalkDoesNotHold();
    std::uint64_t end = 0;
    bool aligned = true;
    const Part part = WalkSfntDirectory(reader, 0, end, aligned);
    if (part != Part::Holds) return PartFailed(reader, part);
    WalkResult result = reader.EndsAt(end);
    if (result.status == WalkStatus::Holds)
        result = reader.EndsAt(PaddedFontEnd(reader, end, aligned));
    result.extension = version == 0x4F54544F ? "otf" : "ttf";
    return result;
}

}  // namespace vantrelo
