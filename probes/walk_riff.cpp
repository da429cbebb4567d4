// RIFF forms (WAVE, AVI and the others): the size field plus its 8 bytes of header, with
// no pad byte added, since writers of odd sizes leave it out. The size field alone proves
// nothing, so the form's chunks must tile it (up to the end of the source when that comes
// first). An OpenDML AVI goes on in "AVIX" forms right after the first; they belong to it.
#include "probes/iff_chunks.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;  // a streamed file's: it tells no end

struct Form {
    WalkStatus status = WalkStatus::DoesNotHold;
    std::uint64_t end = 0;  // one past its last byte
    std::uint8_t type[4] = {};
};

Form FormAt(WalkReader& reader, std::uint64_t at) {
    Form form;
    std::uint8_t id[4];
    std::uint32_t size = 0;
    if (!reader.Read(at, id, 4) || !IsChunk(id, "RIFF") || !reader.U32Le(at + 4, size) ||
        !reader.Read(at + 8, form.type, 4) || !IsChunkId(form.type) || size < 12 ||
        size == kUnknownSize) {
        return form;
    }
    form.end = at + 8 + size;
    form.status = FormChunksHold(reader, at + 12, form.end, false);
    return form;
}

}  // namespace

WalkResult WalkRiff(WalkReader& reader) {
    Form form = FormAt(reader, 0);
    // A continuation of a larger AVI is no file of its own.
    if (form.status == WalkStatus::DoesNotHold || IsChunk(form.type, "AVIX")) {
        return WalkDoesNotHold();
    }
    std::uint64_t end = form.end;
    if (form.status == WalkStatus::Holds && IsChunk(form.type, "AVI ")) {
        // Each continuation starts at the next even distance.
        for (Form more; end < reader.Available(); end = more.end) {
            more = FormAt(reader, end + (end & 1));
            if (more.status == WalkStatus::DoesNotHold || !IsChunk(more.type, "AVIX")) break;
            if (more.status == WalkStatus::CutAtEnd) return reader.RanOut();
        }
    }
    if (reader.Stopped()) return WalkDoesNotHold();
    return form.status == WalkStatus::CutAtEnd ? reader.RanOut() : reader.EndsAt(end);
}

}  // namespace vantrelo
