// Deflate through zlib: gzip members (their header with its optional fields and header CRC,
// the CRC-32 and length after the data, all checked by zlib), zlib streams (Adler-32) and
// bare deflate data (a ZIP member's).
#include <climits>

#include <zlib.h>

#include "decoders/library_decoders.h"

namespace vantrelo {
namespace {

class InflateDecoder : public StreamDecoder {
  public:
    explicit InflateDecoder(Codec codec) : codec_(codec) {}
    ~InflateDecoder() override {
        if (ready_) inflateEnd(&stream_);
    }
    InflateDecoder(const InflateDecoder&) = delete;
    InflateDecoder& operator=(const InflateDecoder&) = delete;

    bool Start() {
        const int bits = codec_ == Codec::Gzip ? 15 + 16 : codec_ == Codec::Zlib ? 15 : -15;
        ready_ = inflateInit2(&stream_, bits) == Z_OK;
        return ready_;
    }

    DecodeStatus Decode(const std::uint8_t* input, std::size_t inCount, std::size_t& consumed,
                        std::uint8_t* output, std::size_t room, std::size_t& produced) override {
        // zlib counts in 32 bits: a caller's larger buffers are taken a part at a time.
        const auto in = static_cast<uInt>(inCount < UINT_MAX ? inCount : UINT_MAX);
        const auto out = static_cast<uInt>(room < UINT_MAX ? room : UINT_MAX);
        stream_.next_in = const_cast<Bytef*>(input);
        stream_.avail_in = in;
        stream_.next_out = output;
        stream_.avail_out = out;
        const int status = inflate(&stream_, Z_NO_FLUSH);
        consumed = in - stream_.avail_in;
        produced = out - stream_.avail_out;
        switch (status) {
            case Z_OK:
            case Z_BUF_ERROR:  // no progress without more input or room
                return DecodeStatus::More;
            case Z_STREAM_END:
                return DecodeStatus::End;
            case Z_MEM_ERROR:
                return DecodeStatus::TooLarge;
            default:  // Z_DATA_ERROR, Z_NEED_DICT (a preset dictionary we do not have)
                return DecodeStatus::Corrupt;
        }
    }

    bool Restart() override { return inflateReset(&stream_) == Z_OK; }

  private:
    Codec codec_;
    z_stream stream_{};
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeInflateDecoder(Codec codec) {
    auto decoder = std::make_unique<InflateDecoder>(codec);
    if (!decoder->Start()) return nullptr;
    return decoder;
}

}  // namespace vantrelo
