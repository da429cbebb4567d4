// The table directory of a TrueType or OpenType font, which a font file and each font of a
// collection start with: where its tables end.
#pragma once

#include <cstdint>

#include "probes/walk_part.h"

namespace vantrelo {

// The directory at distance at: its version (TrueType 00010000 or "true", CFF "OTTO"), a
// count of 1 to 255 tables with the search fields that count gives, each table's tag
// printable and its offset past the collection's header, and a "head" (or bitmap
// "bhed") table whose magic number holds. end receives the end of the furthest table
// (distances from the hit, as the offsets are); the fonts of a collection share tables.
// aligned is cleared when a table's offset is not four-byte aligned.
Part WalkSfntDirectory(WalkReader& reader, std::uint64_t at, std::uint64_t& end, bool& aligned);

// The end of a font whose last table ends at end: padded with zeros to four bytes, as the
// format asks and most writers do, when the bytes there are zeros and the writer aligned its
// tables (one that did not pads nothing either).
std::uint64_t PaddedFontEnd(WalkReader& reader, std::uint64_t end, bool aligned);

}  // namespace vantrelo
