// The decoders of compressed streams (deflate in its gzip and zlib wrappings and bare, bzip2,
// xz, lzma, zstd, lz4), each the format's own library behind one interface, so that the
// walks that size a stream and the search inside decoded data drive them alike. A decoder
// takes its input and gives its output through the caller's buffers, so that nothing it
// handles grows with the stream; what a library allocates for itself (its window or
// dictionary) is refused past a memory limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrelo {

enum class Codec { Gzip, Zlib, Deflate, Bzip2, Xz, Lzma, Zstd, Lz4 };

enum class DecodeStatus {
    More,         // give it more input, or more room
    End,          // one stream (a gzip member, an xz stream, a zstd or lz4 frame) ended
    Corrupt,      // the bytes are not a stream of the format
    TooLarge,     // it needs more memory than the limit allows
    Unsupported,  // this build has no decoder for the format
};

// Decoded bytes that lie as they are in the stream's own bytes: a deflate block stored
// without compression, from decodedOffset (counted from the decoder's first byte out) on,
// and from encodedOffset of the bytes it was given (counted from the first) on.
struct StoredSpan {
    std::uint64_t decodedOffset = 0;
    std::uint64_t encodedOffset = 0;
    std::uint64_t length = 0;
};

class StreamDecoder {
  public:
    virtual ~StreamDecoder() = default;
    // Decodes from input (inCount bytes) into output (room bytes). consumed and produced say
    // how much of each was used. At End, consumed ends exactly where the stream does: the
    // caller's next byte is the first byte after it.
    virtual DecodeStatus Decode(const std::uint8_t* input, std::size_t inCount,
                                std::size_t& consumed, std::uint8_t* output, std::size_t room,
                                std::size_t& produced) = 0;
    // Starts again for a stream of the same format right after the one that ended.
    virtual bool Restart() = 0;
    // From now on adds each stored block it decodes to spans, where the format has them
    // (deflate); the others add none.
    virtual void FollowStoredBlocks(std::vector<StoredSpan>* /*spans*/) {}
};

// Most memory one decoder may take for its window or dictionary: what the largest common
// settings need (xz -7 and zstd -19 use 16 and 8 MiB), within the program's bound.
inline constexpr std::uint64_t kDecoderMemoryLimit = 40ull << 20;

// A decoder for codec, or null when this build has none for it (CanDecode false) or the
// library could not set one up.
std::unique_ptr<StreamDecoder> MakeDecoder(Codec codec,
                                           std::uint64_t memoryLimit = kDecoderMemoryLimit);

// Whether this build can decode codec (the Windows build has zlib only).
bool CanDecode(Codec codec);

// The format's name as the messages say it: "gzip", "bzip2", ...
const char* CodecName(Codec codec);

}  // namespace vantrelo
