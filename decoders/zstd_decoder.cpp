// Zstandard through libzstd: one frame at a time (a skippable frame is one too), its
// checksum checked by the library when the frame has one; windows past the memory limit are
// refused.
#include <zstd.h>
#include <zstd_errors.h>

#include "decoders/library_decoders.h"

namespace vantrelo {
namespace {

// The largest window, as a power of two, that fits the limit, kept between 10 and 31. For 40 MiB:
// at log 24 the next size, 2 << 24, is 32 MiB and fits, so log becomes 25; 2 << 25 is 64 MiB and
// does not, so the result is 25, a 32 MiB window.
int WindowLogFor(std::uint64_t memoryLimit) {
    int log = 10;
    while (log < 31 && (2ull << log) <= memoryLimit) ++log;
    return log;
}

class ZstdDecoder : public StreamDecoder {
  public:
    explicit ZstdDecoder(std::uint64_t memoryLimit) : limit_(memoryLimit) {}
    // ZSTD_freeDCtx accepts null, so this also holds when no context was created.
    ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }
    ZstdDecoder(const ZstdDecoder&) = delete;
    ZstdDecoder& operator=(const ZstdDecoder&) = delete;

    // Runs once for each decoder: a second call would lose the context the first one made.
    bool Start() {
        context_ = ZSTD_createDCtx();
        return context_ != nullptr && !ZSTD_isError(ZSTD_DCtx_setParameter(
                                          context_, ZSTD_d_windowLogMax, WindowLogFor(limit_)));
    }

    DecodeStatus Decode(const std::uint8_t* input, std::size_t inCount, std::size_t& consumed,
                        std::uint8_t* output, std::size_t room, std::size_t& produced) override {
        ZSTD_inBuffer in{input, inCount, 0};
        ZSTD_outBuffer out{output, room, 0};
        const std::size_t result = ZSTD_decompressStream(context_, &out, &in);
        consumed = in.pos;
        produced = out.pos;
        // Errors come back as large size_t values, so they are sorted out first; otherwise they
        // would pass below as a wish for more input.
        if (ZSTD_isError(result)) {
            return ZSTD_getErrorCode(result) == ZSTD_error_frameParameter_windowTooLarge
                       ? DecodeStatus::TooLarge
                       : DecodeStatus::Corrupt;
        }
        // Zero means the frame is fully decoded and all its output handed over; another value is
        // libzstd's hint for the next input size.
        return result == 0 ? DecodeStatus::End : DecodeStatus::More;
    }

    // Resets the session only, so the context and its window limit stay in force for the next
    // frame.
    bool Restart() override {
        return !ZSTD_isError(ZSTD_DCtx_reset(context_, ZSTD_reset_session_only));
    }

  private:
    std::uint64_t limit_;
    ZSTD_DCtx* context_ = nullptr;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeZstdDecoder(std::uint64_t memoryLimit) {
    auto decoder = std::make_unique<ZstdDecoder>(memoryLimit);
    if (!decoder->Start()) return nullptr;
    return decoder;
}

}  // namespace vantrelo
