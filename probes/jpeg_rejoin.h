// JPEG files in two pieces: where a file that does not decode goes on.
//
// Read from its start (jpeg_reading.h), a file whose first piece ends at a cut stops being
// its own shortly after the cut: its entropy-coded data faults within a few hundred bytes
// (99 % within 11 KB, measured on real files), or its segments stop holding; blocks of
// zeros after a cut are seen where they begin. The block boundaries before that place are
// the cuts tried, each with the blocks further on (rejoin.h). A second piece is taken only
// when decoding proves it:
// - the checking decoder, started again at the last MCU before the cut, decodes into the
//   second piece, the MCUs after the join continue the picture of the rows above them,
//   and the scan decodes to its last MCU and the marker after it (for a cut among the
//   segments: the file read from its start to the EOI);
// - the segments after it hold to the EOI, and libjpeg-turbo decodes the joined file to
//   the end of its picture without a complaint;
// - the second piece is not the rest of another JPEG file, one that decodes whole by itself.
// With restart markers, the cut lies after the last one that came in its turn.
#pragma once

#include <chrono>
#include <cstdint>

#include "probes/jpeg_reading.h"
#include "probes/rejoin.h"
#include "probes/structure_walkers.h"

namespace vantrelo::jpeg {

// How far before the place where the data faults a cut is looked for: garbage after a cut
// faults within 16 KiB of it in all but a few of the real files measured.
inline constexpr std::uint64_t kMostCutDistance = 4 * 1024;
// How much the look for one file's second piece may decode (its tries, the checking
// decoder's and libjpeg-turbo's, counted by the bytes they read): some 0.2 s of one
// processor; past it, the look ends with what it has found. A budget of work, not of time,
// so that a look finds the same whatever else the machine does; the time is bounded too,
// for a machine that is very slow.
inline constexpr std::uint64_t kMostLookWork = 16u << 20;
inline constexpr std::chrono::milliseconds kMostLookTime{3000};

// Looks for the second piece of the file the reader reads, whose reading (its first
// piece's) found a fault. walk follows the file's segments to its end, as the JPEG walk does
// without decoding. Leaves the reader as one piece.
JoinFound LookForSecondPiece(WalkReader& reader, const JpegReading& reading, StructureWalker walk);

}  // namespace vantrelo::jpeg
