// AIFF and AIFC: the FORM's big-endian size plus its 8 bytes of header. The size field
// alone proves nothing, so the form type must be AIFF or AIFC and its chunks must tile the
// form (up to the end of the source when that comes first).
#include "probes/iff_chunks.h"
#include "probes/structure_walkers.h"

namespace vantrelo {

WalkResult WalkAiff(WalkReader& reader) {
    std::uint8_t header[12];
    std::uint32_t size = 0;
    if (!reader.Read(0, header, sizeof header) || !reader.U32Be(4, size)) {
        return WalkDoesNotHold();
    }
    const bool form =
        IsChunk(header, "FORM") && (IsChunk(header + 8, "AIFF") || IsChunk(header + 8, "AIFC"));
    if (!form || size < 12) return WalkDoesNotHold();
    switch (FormChunksHold(reader, 12, 8ull + size, true)) {
        case WalkStatus::Holds:
            return reader.EndsAt(8ull + size);
        case WalkStatus::CutAtEnd:
            return reader.RanOut();
        default:
            return WalkDoesNotHold();
    }
}

}  // namespace vantrelo
