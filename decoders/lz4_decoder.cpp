// LZ4 frames through liblz4: one frame at a time, its content size and checksums checked by
// the library where the frame has them. Its blocks take at most 4 MiB each, twice over.
#include <lz4frame.h>

#include "decoders/library_decoders.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kLz4Memory = 9ull << 20;

class Lz4Decoder : public StreamDecoder {
  public:
    ~Lz4Decoder() override { LZ4F_freeDecompressionContext(context_); }
    Lz4Decoder() = default;
    Lz4Decoder(const Lz4Decoder&) = delete;
    Lz4Decoder& operator=(const Lz4Decoder&) = delete;

    bool Start() { return !LZ4F_isError(LZ4F_createDecompressionContext(&context_, LZ4F_VERSION)); }

    DecodeStatus Decode(const std::uint8_t* input, std::size_t inCount, std::size_t& consumed,
                        std::uint8_t* output, std::size_t room, std::size_t& produced) override {
        consumed = inCount;
        produced = room;
        const std::size_t result =
            LZ4F_decompress(context_, output, &produced, input, &consumed, nullptr);
        if (LZ4F_isError(result)) {
            consumed = produced = 0;
            return DecodeStatus::Corrupt;
        }
        return result == 0 ? DecodeStatus::End : DecodeStatus::More;
    }

    bool Restart() override {
        LZ4F_resetDecompressionContext(context_);
        return true;
    }

  private:
    LZ4F_dctx* context_ = nullptr;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeLz4Decoder(std::uint64_t memoryLimit) {
    if (memoryLimit < kLz4Memory) return nullptr;
    auto decoder = std::make_unique<Lz4Decoder>();
    if (!decoder->Start()) return nullptr;
    return decoder;
}

}  // namespace vantrelo
