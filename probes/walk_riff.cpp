// RIFF forms (WAVE, AVI and the others): the size field plus its 8 bytes of header, with
// no pad byte added, since writers of odd sizes leave it out. The size field alone proves
// nothing, so the form's first chunk must be a chunk that fits inside it. An OpenDML AVI
// goes on in "AVIX" forms right after the first; they belong to it.
#include "probes/chunk_id.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

// The form at distance at: its end (one past its last byte) when its header and first
// chunk hold, else 0.
std::uint64_t FormEnd(WalkReader& reader, std::uint64_t at, std::uint8_t (&form)[4]) {
    std::uint8_t id[4];
    std::uint32_t size = 0;
    std::uint8_t chunk[4];
    std::uint32_t chunkSize = 0;
    if (!reader.Read(at, id, 4) || !IsChunk(id, "RIFF") || !reader.U32Le(at + 4, size) ||
        !reader.Read(at + 8, form, 4) || !IsChunkId(form) || !reader.Read(at + 12, chunk, 4) ||
        !reader.U32Le(at + 16, chunkSize)) {
        return 0;
    }
    // A streamed file's size of all ones tells no end.
    if (!IsChunkId(chunk) || size < 12 || size == 0xFFFFFFFFu || chunkSize > size - 12) return 0;
    return at + 8 + size;
}

}  // namespace

WalkResult WalkRiff(WalkReader& reader) {
    std::uint8_t form[4];
    std::uint64_t end = FormEnd(reader, 0, form);
    // A continuation of a larger AVI is no file of its own.
    if (end == 0 || reader.Stopped() || IsChunk(form, "AVIX")) return WalkDoesNotHold();
    if (IsChunk(form, "AVI ")) {
        std::uint8_t next[4];
        for (std::uint64_t more = 0; end < reader.Available(); end = more) {
            // The continuation starts at the next even distance.
            std::uint64_t at = end + (end & 1);
            more = FormEnd(reader, at, next);
            if (more == 0 || !IsChunk(next, "AVIX")) break;
        }
        if (reader.Stopped()) return WalkDoesNotHold();
    }
    return reader.EndsAt(end);
}

}  // namespace vantrelo
