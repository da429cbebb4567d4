/*
 * Decides which codecs this build can decode and hands each to the maker for its library.
 * CanDecode and MakeDecoder test the same VANTRELO_HAVE_ macros, so a codec added to one needs the
 * same condition in the other. MakeDecoder asks CanDecode first and returns null before it reaches
 * a maker that was not built in. CodecName depends on no macro, so a codec can be named even where
 * it cannot be decoded.
 */
#include "decoders/stream_decoder.h"

#include "decoders/library_decoders.h"

namespace vantrelo {

bool CanDecode(Codec codec) {
    switch (codec) {
        case Codec::Gzip:
        case Codec::Zlib:
        case Codec::Deflate:
#ifdef VANTRELO_HAVE_ZLIB
            return true;
#else
            return false;
#endif
        case Codec::Bzip2:
#ifdef VANTRELO_HAVE_BZIP2
            return true;
#else
            return false;
#endif
        case Codec::Xz:
        case Codec::Lzma:
#ifdef VANTRELO_HAVE_LZMA
            return true;
#else
            return false;
#endif
        case Codec::Zstd:
#ifdef VANTRELO_HAVE_ZSTD
            return true;
#else
            return false;
#endif
        case Codec::Lz4:
#ifdef VANTRELO_HAVE_LZ4
            return true;
#else
            return false;
#endif
    }
    // Reached only by a value that is none of the enumerators; each of those returns inside the
    // switch.
    return false;
}

// memoryLimit goes unused in a build with zlib alone or with no library, since MakeInflateDecoder
// takes no limit; hence the maybe_unused.
std::unique_ptr<StreamDecoder> MakeDecoder(Codec codec,
                                           [[maybe_unused]] std::uint64_t memoryLimit) {
    if (!CanDecode(codec)) return nullptr;
    switch (codec) {
#ifdef VANTRELO_HAVE_ZLIB
        case Codec::Gzip:
        case Codec::Zlib:
        case Codec::Deflate:
            return MakeInflateDecoder(codec);
#endif
#ifdef VANTRELO_HAVE_BZIP2
        case Codec::Bzip2:
            return MakeBzip2Decoder(memoryLimit);
#endif
#ifdef VANTRELO_HAVE_LZMA
        case Codec::Xz:
        case Codec::Lzma:
            return MakeLzmaDecoder(codec, memoryLimit);
#endif
#ifdef VANTRELO_HAVE_ZSTD
        case Codec::Zstd:
            return MakeZstdDecoder(memoryLimit);
#endif
#ifdef VANTRELO_HAVE_LZ4
        case Codec::Lz4:
            return MakeLz4Decoder(memoryLimit);
#endif
        // Takes the codecs whose cases are compiled out, which CanDecode has already turned away.
        default:
            break;
    }
    return nullptr;
}

const char* CodecName(Codec codec) {
    switch (codec) {
        case Codec::Gzip:
            return "gzip";
        case Codec::Zlib:
            return "zlib";
        case Codec::Deflate:
            return "deflate";
        case Codec::Bzip2:
            return "bzip2";
        case Codec::Xz:
            return "xz";
        case Codec::Lzma:
            return "lzma";
        case Codec::Zstd:
            return "zstd";
        case Codec::Lz4:
            break;
    }
    return "lz4";
}

}  // namespace vantrelo
