// bzip2 through libbz2: one stream, its blocks' and its own CRC checked by the library.
#include <climits>

#include <bzlib.h>

#include "decoders/library_decoders.h"

namespace vantrelo {
namespace {

// What the library allocates for the largest block size (900k): its 4-byte-a-byte table and
// its own state.
constexpr std::uint64_t kBzip2Memory = 3700000;

class Bzip2Decoder : public StreamDecoder {
  public:
    ~Bzip2Decoder() override { End(); }
    Bzip2Decoder() = default;
    // A copy would share the library's state and free it twice.
    Bzip2Decoder(const Bzip2Decoder&) = delete;
    Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

    bool Start() {
        ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
        return ready_;
    }

    DecodeStatus Decode(const std::uint8_t* input, std::size_t inCount, std::size_t& consumed,
                        std::uint8_t* output, std::size_t room, std::size_t& produced) override {
        consumed = produced = 0;
        // After a failed restart there is no library state to decode with.
        if (!ready_) return DecodeStatus::Corrupt;
        // The library counts in unsigned int, so a larger buffer is offered only in part; consumed
        // and produced tell the caller where to go on.
        const auto in = static_cast<unsigned>(inCount < UINT_MAX ? inCount : UINT_MAX);
        const auto out = static_cast<unsigned>(room < UINT_MAX ? room : UINT_MAX);
        stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(input));
        stream_.avail_in = in;
        stream_.next_out = reinterpret_cast<char*>(output);
        stream_.avail_out = out;
        const int status = BZ2_bzDecompress(&stream_);
        // avail_in now holds what was left: 100 bytes offered with 30 left gives 70 consumed.
        consumed = in - stream_.avail_in;
        produced = out - stream_.avail_out;
        switch (status) {
            case BZ_OK:
                return DecodeStatus::More;
            case BZ_STREAM_END:
                return DecodeStatus::End;
            case BZ_MEM_ERROR:
                return DecodeStatus::TooLarge;
            default:
                return DecodeStatus::Corrupt;
        }
    }

    // libbz2 has no reset call, so the state is freed and allocated anew, which can fail.
    bool Restart() override {
        End();
        return Start();
    }

  private:
    // Clearing ready_ makes a second call harmless, as when the destructor follows a failed
    // Restart.
    void End() {
        if (ready_) BZ2_bzDecompressEnd(&stream_);
        ready_ = false;
    }

    // Zeroed, so the null allocator pointers select the library's malloc and free.
    bz_stream stream_{};
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeBzip2Decoder(std::uint64_t memoryLimit) {
    // The block size stands in the stream's header, not yet read here, so the largest is assumed:
    // a limit of 3699999 is refused.
    if (memoryLimit < kBzip2Memory) return nullptr;
    auto decoder = std::make_unique<Bzip2Decoder>();
    if (!decoder->Start()) return nullptr;
    return decoder;
}

}  // namespace vantrelo
