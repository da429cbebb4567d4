// xz and lzma through liblzma: one xz stream (its block checks, index and footer checked by
// the library), or one .lzma stream, each within the memory limit.
#include <lzma.h>

#include "decoders/library_decoders.h"

namespace vantrelo {
namespace {

class LzmaDecoder : public StreamDecoder {
  public:
    // Only stores the settings. Start sets up liblzma and can fail, which a constructor could not
    // report, so it has to succeed before the first Decode.
    LzmaDecoder(Codec codec, std::uint64_t memoryLimit) : codec_(codec), limit_(memoryLimit) {}
    // Also runs when Start failed: lzma_end accepts a stream that holds nothing but
    // LZMA_STREAM_INIT.
    ~LzmaDecoder() override { lzma_end(&stream_); }
    // stream_ owns memory inside liblzma, so a copy would free the same state a second time.
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    bool Start() {
        // Overwrites whatever stream_ held without freeing it, so a stream already in use must go
        // through lzma_end first, as Restart does.
        stream_ = LZMA_STREAM_INIT;
        const lzma_ret ready = codec_ == Codec::Xz ? lzma_stream_decoder(&stream_, limit_, 0)
                                                   : lzma_alone_decoder(&stream_, limit_);
        return ready == LZMA_OK;
    }

    DecodeStatus Decode(const std::uint8_t* input, std::size_t inCount, std::size_t& consumed,
                        std::uint8_t* output, std::size_t room, std::size_t& produced) override {
        stream_.next_in = input;
        stream_.avail_in = inCount;
        stream_.next_out = output;
        stream_.avail_out = room;
        const lzma_ret status = lzma_code(&stream_, LZMA_RUN);
        // liblzma counts avail_in and avail_out down as it works: with 4096 bytes given and 96
        // left over, consumed is 4000. Both counts are set before the status is looked at, so they
        // hold for failures too.
        consumed = inCount - stream_.avail_in;
        produced = room - stream_.avail_out;
        switch (status) {
            case LZMA_OK:
            // Not a fatal error in liblzma: it could make no progress with these buffers, and
            // decoding can go on once the caller brings more input or room.
            case LZMA_BUF_ERROR:
                return DecodeStatus::More;
            case LZMA_STREAM_END:
                return DecodeStatus::End;
            case LZMA_MEMLIMIT_ERROR:
            case LZMA_MEM_ERROR:
                return DecodeStatus::TooLarge;
            case LZMA_UNSUPPORTED_CHECK:
            case LZMA_OPTIONS_ERROR:
                return DecodeStatus::Unsupported;
            default:
                return DecodeStatus::Corrupt;
        }
    }

    bool Restart() override {
        lzma_end(&stream_);
        return Start();
    }

  private:
    Codec codec_;
    std::uint64_t limit_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeLzmaDecoder(Codec codec, std::uint64_t memoryLimit) {
    auto decoder = std::make_unique<LzmaDecoder>(codec, memoryLimit);
    if (!decoder->Start()) return nullptr;
    return decoder;
}

}  // namespace vantrelo
