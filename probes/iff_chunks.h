// Chunks of the IFF family (RIFF, AIFF, MIDI): a four-character identifier, printable ASCII
// with no leading space, and a 32-bit length. Random bytes and text rarely make a chain of
// them that tiles a form, so walking a form's chunks tells a real file from a stray header.
#pragma once

#include <cstdint>

#include "probes/walk_reader.h"

namespace vantrelo {

inline bool IsChunkId(const std::uint8_t* bytes) {
    for (int k = 0; k < 4; ++k) {
        if (bytes[k] < 0x20 || bytes[k] > 0x7E) return false;
    }
    return bytes[0] != ' ';
}

// Whether the four bytes are the four characters of text.
inline bool IsChunk(const std::uint8_t* bytes, const char* text) {
    for (int k = 0; k < 4; ++k) {
        if (bytes[k] != static_cast<std::uint8_t>(text[k])) return false;
    }
    return true;
}

// The chunks of a form, from distance first to the form's end: Holds when every chunk that
// starts 8 bytes or more before the end is a chunk, the first one inside the form (a later
// one that runs past the form leaves the form's size to decide); CutAtEnd when that holds
// up to the end of the source, which comes first, after a first chunk that is whole;
// DoesNotHold otherwise. An odd chunk is followed by a pad byte, except where the writer
// left it out and the next chunk starts right away.
inline WalkStatus FormChunksHold(WalkReader& reader, std::uint64_t first, std::uint64_t formEnd,
                                 bool bigEndian) {
    auto header = [&](std::uint64_t at, std::uint32_t& size) {
        std::uint8_t id[4];
        bool read = reader.Read(at, id, 4) &&
                    (bigEndian ? reader.U32Be(at + 4, size) : reader.U32Le(at + 4, size));
        return read && IsChunkId(id);
    };
    bool whole = false;  // a first chunk has ended inside the source
    for (std::uint64_t at = first; at + 8 <= formEnd;) {
        std::uint32_t size = 0;
        if (!header(at, size)) {
            return whole && !reader.Stopped() && at + 8 > reader.Available()
                       ? WalkStatus::CutAtEnd
                       : WalkStatus::DoesNotHold;
        }
        const std::uint64_t end = at + 8 + size;
        if (end > formEnd) return whole ? WalkStatus::Holds : WalkStatus::DoesNotHold;
        if (end > reader.Available()) return whole ? WalkStatus::CutAtEnd : WalkStatus::DoesNotHold;
        whole = true;
        at = end + (size & 1);
        std::uint32_t ignored = 0;
        if ((size & 1) != 0 && at + 8 <= formEnd && !header(at, ignored) && header(end, ignored)) {
            at = end;
        }
    }
    return whole ? WalkStatus::Holds : WalkStatus::DoesNotHold;
}

}  // namespace vantrelo
