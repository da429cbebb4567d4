#include "probes/sound_forms.h"

#include <algorithm>
#include <cstring>

#include "probes/iff_chunks.h"

namespace vantrelo {
namespace {

// A chunk appended past the form is believed only up to this size: the tags and cue lists
// writers append are small, and a stray "LIST" in other bytes must not make a giant.
constexpr std::uint64_t kMaxTrailingChunk = 16u << 20;
constexpr std::size_t kFormatBytesChecked = 24;
// The most bytes past the sound chunk, before the form's end, that are taken as samples its
// size left out.
constexpr std::size_t kMaxSamplesPastSound = 64;

struct Header {
    std::uint8_t id[4] = {};
    std::uint32_t size = 0;
};

bool ReadHeader(WalkReader& reader, std::uint64_t at, bool bigEndian, Header& header) {
    return reader.Read(at, header.id, 4) &&
           (bigEndian ? reader.U32Be(at + 4, header.size) : reader.U32Le(at + 4, header.size));
}

bool Listed(const std::uint8_t* id, const char* const* list) {
    for (; *list != nullptr; ++list) {
        if (IsChunk(id, *list)) return true;
    }
    return false;
}

// A size a writer puts in before it knows the real one (2 or 4 GiB, less a header or so),
// and never brought up to date: a streamed or unfinished file.
bool IsPlaceholder(std::uint32_t size) {
    return (size >= 0x7FFF0000u && size <= 0x80000000u) || size >= 0xFFFF0000u;
}

WalkResult Noted(WalkResult result, const char* note) {
    result.note = note;
    return result;
}

// How the walk over the chunks ended.
enum class ChainEnd {
    AtFormEnd,      // the chunks reached the form's end (and maybe went on past it)
    ChunkPastForm,  // a chunk ran past the form's end: the form's size decides
    NoChunk,        // bytes that are no chunk, before the form's end
};

}  // namespace

WalkResult WalkSoundForm(WalkReader& reader, std::uint32_t formSize, const SoundFormKind& kind) {
    if (IsPlaceholder(formSize)) return WalkDoesNotHold();
    const std::uint64_t declared = 8ull + formSize;
    // A size too small to hold even the first chunk's header was never written.
    bool sizeShort = declared < 12 + 8;
    bool formatHolds = false;
    bool soundWhole = false;
    bool pastForm = false;  // a chunk after the form's end was taken
    std::uint64_t at = 12;
    std::uint64_t lastEnd = 0;  // one past the last whole chunk, 0 before the first
    bool lastOdd = false;
    bool lastSound = false;  // whether the last whole chunk is the sound
    ChainEnd how = ChainEnd::AtFormEnd;

    // The bytes of the chunks before the sound that are neither it nor the format, each
    // and all together: what a writer's sum of the form may have left out.
    std::uint64_t otherBytes[8] = {};
    std::size_t others = 0;
    std::uint64_t allOtherBytes = 0;
    auto leftOut = [&](std::uint64_t overshoot) {
        if (overshoot == allOtherBytes && overshoot != 0) return true;
        for (std::size_t k = 0; k < others; ++k) {
            if (otherBytes[k] == overshoot) return true;
        }
        return false;
    };

    // What starts at where: no chunk, a chunk, or a chunk of a kind this form is known to hold.
    enum class Found { None, Chunk, Known };
    auto chunkAt = [&](std::uint64_t where) {
        Header header;
        if (!ReadHeader(reader, where, kind.bigEndian, header) || !IsChunkId(header.id)) {
            return Found::None;
        }
        return IsChunk(header.id, kind.formatChunk) || IsChunk(header.id, kind.soundChunk) ||
                       Listed(header.id, kind.trailingChunks)
                   ? Found::Known
                   : Found::Chunk;
    };

    for (;;) {
        const bool inForm = !sizeShort && at + 8 <= declared;
        // Fewer than 8 bytes left inside the form: its size counts them.
        if (!inForm && !sizeShort && at < declared) break;
        Header header;
        if (!ReadHeader(reader, at, kind.bigEndian, header)) {
            if (reader.Stopped()) return WalkDoesNotHold();
            // The source ends inside the form, or inside chunks the size left out of it.
            if (inForm || (sizeShort && at < reader.Available())) {
                return lastEnd != 0 ? reader.RanOut() : WalkDoesNotHold();
            }
            break;
        }
        // A sound whose size was never written tells no end: no file rather than a giant.
        if (IsChunk(header.id, kind.soundChunk) && IsPlaceholder(header.size)) {
            return WalkDoesNotHold();
        }
        bool chunk = IsChunkId(header.id);
        if (!inForm) {
            chunk = chunk && (Listed(header.id, kind.trailingChunks) ||
                              (sizeShort && (IsChunk(header.id, kind.formatChunk) ||
                                             IsChunk(header.id, kind.soundChunk))));
        }
        if (!chunk) {
            if (lastEnd == 0) return WalkDoesNotHold();
            if (inForm) how = ChainEnd::NoChunk;
            break;
        }
        const std::uint64_t end = at + 8 + header.size;
        if (inForm && end > declared) {
            // A form that holds this chunk's header and none of its body: a size written
            // before the chunk's data and never again.
            if (lastEnd != 0 && at + 8 == declared) {
                sizeShort = true;
            } else if (formatHolds && !soundWhole && IsChunk(header.id, kind.soundChunk) &&
                       end <= reader.Available() &&
                       (leftOut(end - declared) || (end - declared <= kMaxSamplesPastSound &&
                                                    !reader.AllZeros(declared, end)))) {
                // The sound chunk runs past the form by exactly a chunk before it (or all of
                // them): a writer that summed the form without that chunk. Or by a few bytes
                // that are samples, not a container's zeros. The chunks decide.
                sizeShort = true;
            } else if (formatHolds && soundWhole && Listed(header.id, kind.trailingChunks) &&
                       header.size <= kMaxTrailingChunk && end <= reader.Available()) {
                // A whole sound, then a tag or cue chunk that the form's size reaches into
                // but does not cover: a size not brought up to date when the chunk was
                // appended. The chunks decide.
                sizeShort = true;
            } else {
                if (lastEnd == 0) return WalkDoesNotHold();
                // Only a chunk of a known kind is believed to run past the form (a data
                // chunk whose size was written too large); other bytes are no chunk.
                const bool known = IsChunk(header.id, kind.soundChunk) ||
                                   IsChunk(header.id, kind.formatChunk) ||
                                   Listed(header.id, kind.trailingChunks);
                how = known ? ChainEnd::ChunkPastForm : ChainEnd::NoChunk;
                break;
            }
        }
        if (!inForm && !sizeShort && header.size > kMaxTrailingChunk) break;
        if (end > reader.Available()) {
            if (inForm || sizeShort) return lastEnd != 0 ? reader.RanOut() : WalkDoesNotHold();
            break;  // an appended chunk the source cuts is not taken
        }
        if (IsChunk(header.id, kind.formatChunk)) {
            std::uint8_t body[kFormatBytesChecked] = {};
            const std::size_t count = std::min<std::size_t>(kFormatBytesChecked, header.size);
            formatHolds = reader.Read(at + 8, body, count) && kind.formatHolds(body, header.size);
        } else if (IsChunk(header.id, kind.soundChunk)) {
            soundWhole = true;
        } else if (inForm && !soundWhole) {
            const std::uint64_t bytes = end + (header.size & 1) - at;
            allOtherBytes += bytes;
            if (others < std::size(otherBytes)) otherBytes[others++] = bytes;
        }
        pastForm = pastForm || !inForm;
        lastEnd = end;
        lastSound = IsChunk(header.id, kind.soundChunk);
        lastOdd = (header.size & 1) != 0;
        at = end + (lastOdd ? 1 : 0);
        // An odd chunk whose pad byte the writer left out before the next chunk: none after
        // the pad byte, or a chunk of a known kind only without it.
        if (lastOdd) {
            const Found withoutPad = chunkAt(end);
            const Found withPad = withoutPad == Found::None ? Found::None : chunkAt(at);
            if (withoutPad != Found::None &&
                (withPad == Found::None ||
                 (withoutPad == Found::Known && withPad != Found::Known))) {
                at = end;
            }
        }
    }
    if (reader.Stopped()) return WalkDoesNotHold();

    // The pad byte of an odd last chunk when it is there (a zero) before what is no chunk.
    auto withPad = [&](std::uint64_t end) {
        std::uint8_t pad = 0xFF;
        return lastOdd && at == end + 1 && reader.Byte(end, pad) && pad == 0 ? end + 1 : end;
    };
    const bool vouched = formatHolds && soundWhole;
    if (sizeShort) {
        return vouched ? Noted(WalkHolds(withPad(lastEnd)), kNoteSizeShortOfChunks)
                       : WalkDoesNotHold();
    }
    switch (how) {
        case ChainEnd::NoChunk:
            if (!vouched) return WalkDoesNotHold();
            // A few bytes before the form's end that are no chunk and no container's zeros:
            // the sound chunk's size was written short of the samples the form counts.
            if (lastSound && declared - at <= kMaxSamplesPastSound &&
                declared <= reader.Available() && !reader.AllZeros(at, declared)) {
                return Noted(WalkHolds(declared), kNoteSoundShortOfForm);
            }
            return Noted(WalkHolds(withPad(lastEnd)), kNoteSizePastChunks);
        case ChainEnd::ChunkPastForm:
            return Noted(reader.EndsAt(declared), kNoteChunkPastForm);
        case ChainEnd::AtFormEnd:
            break;
    }
    if (pastForm) return Noted(WalkHolds(withPad(lastEnd)), kNoteTrailingChunks);
    // A size that counts the pad byte of an odd last chunk which is not there: what stands
    // in its place is no zero.
    std::uint8_t pad = 0;
    if (lastOdd && declared == lastEnd + 1 && reader.Byte(lastEnd, pad) && pad != 0) {
        return Noted(WalkHolds(lastEnd), kNoteAbsentPad);
    }
    return Noted(reader.EndsAt(declared), kNoteFormSize);
}

}  // namespace vantrelo
