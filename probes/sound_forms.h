// The chunks of a WAVE or AIFF form as real writers leave them: a form size that the
// chunks tile, or one that was never brought up to date, one that counts bytes that were
// never written, pad bytes present or absent, and well-formed chunks appended after the
// form's end. The walk says which of these sized the file.
#pragma once

#include "probes/walk_reader.h"

namespace vantrelo {

struct SoundFormKind {
    bool bigEndian;
    const char* formatChunk;  // "fmt " or "COMM": its fields are checked
    const char* soundChunk;   // "data" or "SSND"
    // Whether the format chunk's first bytes (at most 24, fewer when the chunk is shorter)
    // are a writer's: a checked format vouches for a form whose size does not fit its chunks.
    bool (*formatHolds)(const std::uint8_t* body, std::uint32_t size);
    // The chunks writers append after a form's end without counting them; null-terminated.
    const char* const* trailingChunks;
};

// What each rule is called in a walk's note.
inline constexpr const char kNoteFormSize[] = "form size";
inline constexpr const char kNoteChunkPastForm[] = "form size, a chunk running past it";
inline constexpr const char kNoteTrailingChunks[] = "form size and chunks after it";
inline constexpr const char kNoteSizePastChunks[] = "last whole chunk, form size past it";
inline constexpr const char kNoteSizeShortOfChunks[] = "chunks, form size short of them";
inline constexpr const char kNoteAbsentPad[] = "form size less an absent pad byte";
inline constexpr const char kNoteSoundShortOfForm[] = "form size, the sound chunk short of it";

// The form whose 12-byte header (identifier, size, type) the caller has checked.
WalkResult WalkSoundForm(WalkReader& reader, std::uint32_t formSize, const SoundFormKind& kind);

}  // namespace vantrelo
