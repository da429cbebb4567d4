// The decoders each library gives, for MakeDecoder; a build without the library has no file
// for it, and MakeDecoder does not call it.
#pragma once

#include <cstdint>
#include <memory>

#include "decoders/stream_decoder.h"

namespace vantrelo {

std::unique_ptr<StreamDecoder> MakeInflateDecoder(Codec codec);
std::unique_ptr<StreamDecoder> MakeBzip2Decoder(std::uint64_t memoryLimit);
std::unique_ptr<StreamDecoder> MakeLzmaDecoder(Codec codec, std::uint64_t memoryLimit);
std::unique_ptr<StreamDecoder> MakeZstdDecoder(std::uint64_t memoryLimit);
std::unique_ptr<StreamDecoder> MakeLz4Decoder(std::uint64_t memoryLimit);

}  // namespace vantrelo
