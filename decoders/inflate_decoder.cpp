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
        // Bare deflate data starts with its first block, where inflate does not stop.
        if (spans_ != nullptr && atStart_ && codec_ == Codec::Deflate) {
            NoteStoredBlock(input, in, 0);
        }
        atStart_ = false;
        stream_.next_in = const_cast<Bytef*>(input);
        stream_.avail_in = in;
        stream_.next_out = output;
        stream_.avail_out = out;
        // Following stored blocks: inflate stops at each block's start, where the next
        // block's header is looked at.
        const int status = inflate(&stream_, spans_ != nullptr ? Z_BLOCK : Z_NO_FLUSH);
        consumed = in - stream_.avail_in;
        produced = out - stream_.avail_out;
        decoded_ += produced;
        encoded_ += consumed;
        if (spans_ != nullptr && status == Z_OK && consumed > 0 &&
            (stream_.data_type & 128) != 0 && (stream_.data_type & 64) == 0) {
            NoteStoredBlock(input + consumed, in - consumed,
                            static_cast<unsigned>(stream_.data_type) & 7);
        }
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

    bool Restart() override {
        atStart_ = true;
        return inflateReset(&stream_) == Z_OK;
    }

    void FollowStoredBlocks(std::vector<StoredSpan>* spans) override { spans_ = spans; }

  private:
    // At a block's start: its header's first bits are the unused high bits of the last byte
    // taken (data_type's low three bits count them), then next's bytes. A stored block (type
    // 0) skips to the next byte and gives its length there.
    void NoteStoredBlock(const std::uint8_t* next, std::size_t rest, unsigned unused) {
        if (rest < 5) return;  // a header across the input's end: not followed
        const unsigned bits = unused > 0 ? (static_cast<unsigned>(next[-1]) >> (8 - unused)) |
                                               (static_cast<unsigned>(next[0]) << unused)
                                         : next[0];
        if (((bits >> 1) & 3) != 0) return;
        const std::uint8_t* length = unused >= 3 ? next : next + 1;
        const unsigned count = length[0] | (static_cast<unsigned>(length[1]) << 8);
        // Its bytes follow the length and the length's complement.
        const std::uint64_t at = encoded_ + static_cast<std::uint64_t>(length - next) + 4;
        if (count > 0) spans_->push_back({decoded_, at, count});
    }

    Codec codec_;
    z_stream stream_{};
    bool ready_ = false;
    std::vector<StoredSpan>* spans_ = nullptr;
    std::uint64_t decoded_ = 0;  // every byte out, across restarts
    std::uint64_t encoded_ = 0;  // every byte taken in
    bool atStart_ = true;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeInflateDecoder(Codec codec) {
    auto decoder = std::make_unique<InflateDecoder>(codec);
    if (!decoder->Start()) return nullptr;
    return decoder;
}

}  // namespace vantrelo
