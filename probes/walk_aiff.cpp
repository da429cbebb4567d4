// AIFF and AIFC: the FORM's big-endian size plus its 8 bytes of header. The size field
// alone proves nothing, so the form type must be AIFF or AIFC and its first chunk a chunk
// that fits inside the form.
#include "probes/chunk_id.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
WalkResult WalkAiff(WalkReader& reader) {
    std::uint8_t header[12];
    std::uint8_t chunk[4];
    std::uint32_t size = 0, chunkSize = 0;
    if (!reader.Read(0, header, sizeof header) || !reader.U32Be(4, size) ||
        !reader.Read(12, chunk, sizeof chunk) || !reader.U32Be(16, chunkSize)) {
        return WalkDoesNotHold();
    }
    const bool form =
        IsChunk(header, "FORM") && (IsChunk(header + 8, "AIFF") || IsChunk(header + 8, "AIFC"));
    if (!form || !IsChunkId(chunk) || size < 12 || chunkSize > size - 12) {
        return WalkDoesNotHold();
    }
    return reader.EndsAt(8ull + size);
}

}  // namespace vantrelo
