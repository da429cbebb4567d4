// A JPEG file read from its start as a decoder reads it: its segments in order, and each
// scan's entropy-coded data through the checking decoder, up to the first place where the
// file stops being its own (a segment that does not hold, data no encoder writes; a block
// of zeros is noted). For a file that does not decode, that place lies shortly after the
// cut where its first piece ends.
#pragma once

#include <cstdint>
#include <vector>

#include "probes/jpeg_entropy.h"

namespace vantrelo::jpeg {

struct FirstFault {
    Fault fault = Fault::None;
    std::uint64_t at = 0;
    // The scan whose data holds it (an index into JpegReading::scans), or -1: the segments.
    int scan = -1;
    // Where the segment before it began (its marker's FF): a cut among the segments lies
    // after it.
    std::uint64_t segment = 0;
    // A fault among the segments: where a marker was looked for and not found (at), or,
    // for a segment whose fields do not hold, where the marker after it would be.
    std::uint64_t nextMarker = 0;
    // The first 512-byte block of zeros in the scans' data before it (~0: none), where the
    // cut most often lies, since the blocks after a cut are often unused ones.
    std::uint64_t zeroBlock = ~std::uint64_t{0};
    // The last restart marker passed in the faulty scan (0: none): the cut lies after it.
    std::uint64_t lastRestart = 0;
};

struct JpegReading {
    Layout layout;
    std::vector<Scan> scans;
    CoefficientHistory history;
    FirstFault fault;
    bool decodable = false;   // a coding process the checking decoder follows
    bool sawFrame = false;
    // A segment that only a real writer puts (JFIF, Exif, an ICC profile, XMP, ...): with
    // the frame header, what makes a file whose segments stop holding worth a look for its
    // second piece, where a stray SOI in other data is not.
    bool sawWritersSegment = false;
    bool endOfImage = false;  // read to the EOI without a fault
    // The faulty scan's decoder state every kCheckpointMcus MCUs, from its first on.
    static constexpr std::uint32_t kCheckpointMcus = 64;
    std::vector<McuState> checkpoints;
};

// Reads the file's first end bytes. The layout and scans are those before the fault; the
// history those of the scans that ended.
void ReadFromStart(WalkReader& reader, std::uint64_t end, JpegReading& reading);

}  // namespace vantrelo::jpeg
