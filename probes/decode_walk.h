// Decoding a compressed stream through a walk's reader, to find where it ends: the stream
// ends where its decoder says it does, and nothing short of a whole, checked stream counts.
#pragma once

#include <cstdint>

#include "decoders/stream_decoder.h"
#include "probes/walk_reader.h"

namespace vantrelo {

enum class Decoded {
    Ended,        // the stream ended, checked; end is one past its last byte
    Corrupt,      // its bytes do not decode
    RanOut,       // the source ends first
    Stopped,      // the search was asked to stop
    TooLarge,     // it needs more memory than a decoder may take
    Unsupported,  // the build cannot decode it
};

struct DecodedStream {
    Decoded outcome = Decoded::Corrupt;
    std::uint64_t end = 0;
    std::uint64_t bytes = 0;  // what it decoded to
};

// Decodes the stream that starts at distance at, its output thrown away.
DecodedStream DecodeThrough(WalkReader& reader, std::uint64_t at, StreamDecoder& decoder);

// The notes of a stream this build cannot decode, and of one its decoder would need more
// memory for than it may take.
extern const char* const kNoteCannotDecode;
extern const char* const kNoteTooLarge;

// The walk's result for a stream that did not end whole, with the reason as its note where
// it was a stream for a while (most hits are none, and their decoder refuses them at once).
WalkResult StreamRefused(const WalkReader& reader, const DecodedStream& stream, Codec codec);

}  // namespace vantrelo

namespace vantrelo {

// Whether a stream of the file's format starts at distance at (its header's cheap checks,
// before any decoder is set up). Where between streams the format allows padding, how many
// bytes of it lie before the header goes in skip.
using StreamHead = bool (*)(WalkReader& reader, std::uint64_t at, std::uint64_t& skip);

// A file of one stream, or (many) of streams back to back, each starting with head: each is
// decoded whole and checked; the file ends where the last whole one does. A file whose first
// stream does not decode whole is none.
WalkResult WalkStreams(WalkReader& reader, Codec codec, StreamHead head, bool many);

}  // namespace vantrelo
