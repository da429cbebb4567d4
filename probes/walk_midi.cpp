// Standard MIDI files: the MThd chunk, then chunks until as many MTrk chunks as the header
// counts have passed (chunks of other types between them are skipped, as readers do). The
// first chunk must be a track; a header that counts more tracks than there are ends the
// file after the last real chunk.
#include "probes/iff_chunks.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxHeaderLength = 256;
constexpr int kMaxOtherChunks = 1024;

}  // namespace

WalkResult WalkMidi(WalkReader& reader) {
    std::uint8_t id[4];
    std::uint32_t length = 0, format = 0, tracks = 0, division = 0;
    if (!reader.Read(0, id, 4) || !IsChunk(id, "MThd") || !reader.U32Be(4, length) ||
        !reader.U16Be(8, format) || !reader.U16Be(10, tracks) || !reader.U16Be(12, division)) {
        return WalkDoesNotHold();
    }
    if (length < 6 || length > kMaxHeaderLength || format > 2 || tracks == 0 || division == 0) {
        return WalkDoesNotHold();
    }

    std::uint64_t at = 8ull + length;
    std::uint32_t seen = 0;
    int others = 0;
    for (bool first = true; seen < tracks; first = false) {
        std::uint32_t size = 0;
        if (!reader.Read(at, id, 4) || !reader.U32Be(at + 4, size)) {
            return first ? WalkDoesNotHold() : reader.RanOut();
        }
        const bool track = IsChunk(id, "MTrk");
        // The first chunk is a track. After one, a chunk of another type is skipped, and what
        // is no chunk at all means the header counted more tracks than there are.
        if (first && !track) return WalkDoesNotHold();
        if (!track && (!IsChunkId(id) || ++others > kMaxOtherChunks)) break;
        if (track) ++seen;
        at += 8ull + size;
    }
    return reader.EndsAt(at);
}

}  // namespace vantrelo
