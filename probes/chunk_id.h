// Chunk identifiers of the IFF family (RIFF, AIFF, MIDI): four printable ASCII characters,
// the first not a space. Random bytes rarely pass, so a chunk that must follow a header
// tells a real file from a stray signature.
#pragma once

#include <cstdint>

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

}  // namespace vantrelo
