// FLAC: an ID3v2 tag when there is one, the "fLaC" marker, the metadata blocks (stream
// information first), then the frames to the last one. A frame tells its length only by
// its contents, so each one's subframes are read through (their warm-up samples, LPC
// coefficients and Rice-coded residuals) to the byte where it ends; its header's CRC-8 and
// the CRC-16 over the whole frame must then hold, and each frame must go on from the one
// before (the next frame number, or the next sample). The file ends after the last frame
// that holds, or after the stream information's sample count when it gives one, and an
// ID3v1 tag after the frames belongs to it.
#include <bit>
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kMaxPaddingAfterTag = 65536;
constexpr std::uint32_t kStreamInfo = 0;
constexpr std::uint32_t kLastReservedType = 6;  // types 7 to 126 are reserved, 127 invalid
constexpr std::uint64_t kId3v1Size = 128;

std::uint8_t Crc8(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80) != 0 ? ((crc << 1) ^ 0x07) : (crc << 1);
        crc &= 0xFF;
    }
    return static_cast<std::uint8_t>(crc);
}

// The CRC-16 of frames: polynomial 8005, most significant bit first, start 0. Eight tables
// let the walk take eight bytes a step (table k: a byte followed by k zero bytes).
struct Crc16Tables {
    std::uint16_t value[8][256];
};
constexpr Crc16Tables MakeCrc16Tables() {
    Crc16Tables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << 8;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x8005) : (crc << 1);
        tables.value[0][i] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t t = 1; t < 8; ++t) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables.value[t - 1][i];
            tables.value[t][i] =
                static_cast<std::uint16_t>((previous << 8) ^ tables.value[0][previous >> 8]);
        }
    }
    return tables;
}
constexpr Crc16Tables kCrc16 = MakeCrc16Tables();

std::uint32_t Crc16Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    const auto& t = kCrc16.value;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint8_t* b = bytes + i;
        crc = t[7][(crc >> 8) ^ b[0]] ^ t[6][(crc & 0xFF) ^ b[1]] ^ t[5][b[2]] ^ t[4][b[3]] ^
              t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]];
    }
    for (; i < count; ++i) crc = ((crc << 8) ^ t[0][((crc >> 8) ^ bytes[i]) & 0xFF]) & 0xFFFF;
    return crc;
}

struct StreamInfo {
    std::uint32_t maxBlockSize = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint64_t totalSamples = 0;  // 0: not known
};

// Bits read through the walk's reader, most significant first, up to 64 of them held at a
// time so that a Rice code's run of zeros is counted a word at a time.
class BitCursor {
  public:
    BitCursor(WalkReader& reader, std::uint64_t at) : reader_(reader), next_(at) {}

    // The next count bits (up to 32); false when the source ends first.
    bool Bits(unsigned count, std::uint32_t& value) {
        if (count == 0) {
            value = 0;
            return true;
        }
        if (held_ < count && (Refill(), held_ < count)) return false;
        value = static_cast<std::uint32_t>(cache_ >> (64 - count));
        Take(count);
        return true;
    }

    bool Skip(std::uint64_t count) {
        if (count <= held_) {
            Take(static_cast<unsigned>(count));
            return true;
        }
        count -= held_;
        cache_ = 0;
        held_ = 0;
        // Whole bytes skipped within the buffer, then past it.
        const std::uint64_t bytes = count / 8;
        const std::uint64_t inBuffer = length_ - position_;
        if (bytes <= inBuffer) {
            position_ += static_cast<std::size_t>(bytes);
        } else {
            next_ += bytes - inBuffer;
            position_ = length_;
        }
        std::uint32_t ignored = 0;
        return Bits(static_cast<unsigned>(count % 8), ignored);
    }

    // Counts zero bits up to the next one bit and takes that one too; false past limit.
    bool Unary(std::uint32_t limit, std::uint32_t& zeros) {
        zeros = 0;
        for (;;) {
            if (cache_ == 0) {
                zeros += held_;
                cache_ = 0;
                held_ = 0;
                if (zeros > limit) return false;
                Refill();
                if (held_ == 0) return false;
                continue;
            }
            const auto run = static_cast<unsigned>(std::countl_zero(cache_));
            zeros += run;
            Take(run + 1);
            return zeros <= limit;
        }
    }

    // One Rice code of the parameter: a run of zeros, a one, then the parameter's bits. Most
    // codes are short and held already, and are taken in one step.
    bool SkipRice(unsigned parameter, std::uint32_t limit) {
        if (held_ < 48) Refill();
        if (cache_ != 0) {
            const auto run = static_cast<unsigned>(std::countl_zero(cache_));
            if (run + 1 + parameter <= held_) {
                Take(run + 1 + parameter);
                return true;
            }
        }
        std::uint32_t zeros = 0;
        return Unary(limit, zeros) && Skip(parameter);
    }

    // Drops the bits left of the current byte, which must be zeros.
    bool AlignedWithZeros() {
        std::uint32_t rest = 0;
        return Bits(held_ % 8, rest) && rest == 0;
    }

    // The distance of the next byte not yet taken (after AlignedWithZeros, a whole one).
    std::uint64_t ByteAt() const { return next_ - (length_ - position_) - held_ / 8; }

  private:
    void Take(unsigned count) {
        cache_ = count < 64 ? cache_ << count : 0;
        held_ -= count;
    }

    // Loads whole bytes behind the bits held, as many as fit.
    void Refill() {
        while (held_ <= 56) {
            if (position_ == length_) {
                const std::uint64_t available = reader_.Available();
                if (next_ >= available) return;
                const std::uint64_t left = available - next_;
                length_ = left < sizeof buffer_ ? static_cast<std::size_t>(left) : sizeof buffer_;
                if (!reader_.Read(next_, buffer_, length_)) {
                    length_ = position_ = 0;
                    return;
                }
                next_ += length_;
                position_ = 0;
            }
            cache_ |= static_cast<std::uint64_t>(buffer_[position_++]) << (56 - held_);
            held_ += 8;
        }
    }

    WalkReader& reader_;
    std::uint64_t next_;  // the distance of the byte after the buffer
    std::uint8_t buffer_[4096];
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    std::uint64_t cache_ = 0;  // the bits held, the next one highest
    unsigned held_ = 0;
};

// A frame header's fields.
struct FrameHeader {
    std::uint32_t length = 0;  // bytes, the CRC-8 included
    bool variable = false;     // numbered by sample instead of by frame
    std::uint64_t number = 0;
    std::uint32_t blockSize = 0;
    std::uint32_t channels = 0;
    std::uint32_t assignment = 0;
    std::uint32_t bitsPerSample = 0;
};

// The frame header at distance at, checked against the stream information; false when
// there is none there.
bool ReadFrameHeader(WalkReader& reader, std::uint64_t at, const StreamInfo& info,
                     FrameHeader& frame) {
    std::uint8_t h[16];
    if (!reader.Read(at, h, 5)) return false;
    if (h[0] != 0xFF || (h[1] & 0xFE) != 0xF8) return false;
    frame.variable = (h[1] & 1) != 0;
    const std::uint32_t sizeCode = h[2] >> 4;
    const std::uint32_t rateCode = h[2] & 15;
    frame.assignment = h[3] >> 4;
    const std::uint32_t depthCode = (h[3] >> 1) & 7;
    if (sizeCode == 0 || rateCode == 15 || frame.assignment > 10 || depthCode == 3 ||
        (h[3] & 1) != 0) {
        return false;
    }
    // The frame or sample number, UTF-8 style in up to 7 bytes.
    std::size_t n = 4;
    std::uint32_t extra = 0;
    std::uint64_t number = h[4];
    if ((h[4] & 0x80) != 0) {
        if (h[4] == 0xFE) {
            extra = 6;
            number = 0;
        } else {
            while (((h[4] << (extra + 1)) & 0x80) != 0) ++extra;
            if (extra == 0 || extra > 5) return false;
            number = h[4] & (0x3Fu >> extra);
        }
    }
    const std::uint32_t tail = (sizeCode == 6   ? 1u
                                : sizeCode == 7 ? 2u
                                                : 0u) +
                               (rateCode == 12   ? 1u
                                : rateCode >= 13 ? 2u
                                                 : 0u);
    if (!reader.Read(at, h, 5 + extra + tail + 1)) return false;
    for (std::uint32_t k = 0; k < extra; ++k) {
        if ((h[5 + k] & 0xC0) != 0x80) return false;
        number = (number << 6) | (h[5 + k] & 0x3F);
    }
    n = 5 + extra;
    if (!frame.variable && extra > 5) return false;
    frame.number = number;
    if (sizeCode == 1) {
        frame.blockSize = 192;
    } else if (sizeCode <= 5) {
        frame.blockSize = 576u << (sizeCode - 2);
    } else if (sizeCode == 6) {
        frame.blockSize = h[n++] + 1u;
    } else if (sizeCode == 7) {
        frame.blockSize = LoadBe16(h + n) + 1u;
        n += 2;
    } else {
        frame.blockSize = 256u << (sizeCode - 8);
    }
    n += rateCode == 12 ? 1 : rateCode >= 13 ? 2 : 0;
    if (Crc8(h, n) != h[n]) return false;
    frame.length = static_cast<std::uint32_t>(n + 1);

    static constexpr std::uint32_t kDepths[8] = {0, 8, 12, 0, 16, 20, 24, 32};
    frame.channels = frame.assignment < 8 ? frame.assignment + 1 : 2;
    frame.bitsPerSample = depthCode == 0 ? info.bitsPerSample : kDepths[depthCode];
    return frame.channels == info.channels && frame.bitsPerSample == info.bitsPerSample &&
           frame.blockSize <= info.maxBlockSize;
}

// A residual of samples values less the predictor's order warm-up samples.
bool SkipResidual(BitCursor& bits, const FrameHeader& frame, std::uint32_t order) {
    std::uint32_t method = 0;
    std::uint32_t partitionOrder = 0;
    if (!bits.Bits(2, method) || method > 1 || !bits.Bits(4, partitionOrder)) return false;
    const unsigned parameterBits = method == 0 ? 4 : 5;
    const std::uint32_t escape = method == 0 ? 15 : 31;
    const std::uint32_t partitions = 1u << partitionOrder;
    if ((frame.blockSize & (partitions - 1)) != 0) return false;
    const std::uint32_t perPartition = frame.blockSize >> partitionOrder;
    if (perPartition < order) return false;
    for (std::uint32_t p = 0; p < partitions; ++p) {
        const std::uint32_t samples = perPartition - (p == 0 ? order : 0);
        std::uint32_t parameter = 0;
        if (!bits.Bits(parameterBits, parameter)) return false;
        if (parameter == escape) {
            std::uint32_t raw = 0;
            if (!bits.Bits(5, raw) || !bits.Skip(std::uint64_t{raw} * samples)) return false;
            continue;
        }
        for (std::uint32_t k = 0; k < samples; ++k) {
            // No writer spends more than a few thousand zeros on one residual.
            if (!bits.SkipRice(parameter, 1u << 16)) return false;
        }
    }
    return true;
}

bool SkipSubframe(BitCursor& bits, const FrameHeader& frame, std::uint32_t depth) {
    std::uint32_t padding = 0;
    std::uint32_t type = 0;
    std::uint32_t wasted = 0;
    if (!bits.Bits(1, padding) || padding != 0 || !bits.Bits(6, type) || !bits.Bits(1, wasted)) {
        return false;
    }
    if (wasted != 0) {
        std::uint32_t more = 0;
        if (!bits.Unary(depth, more) || more + 1 >= depth) return false;
        depth -= more + 1;
    }
    if (type == 0) return bits.Skip(depth);                                   // constant
    if (type == 1) return bits.Skip(std::uint64_t{depth} * frame.blockSize);  // verbatim
    if (type >= 8 && type <= 12) {                                            // fixed
        const std::uint32_t order = type - 8;
        return bits.Skip(std::uint64_t{depth} * order) && SkipResidual(bits, frame, order);
    }
    if (type >= 32) {  // LPC
        const std::uint32_t order = (type & 31) + 1;
        std::uint32_t precision = 0;
        std::uint32_t shift = 0;
        if (!bits.Skip(std::uint64_t{depth} * order) || !bits.Bits(4, precision) ||
            precision == 15 || !bits.Bits(5, shift)) {
            return false;
        }
        return bits.Skip(std::uint64_t{precision + 1} * order) && SkipResidual(bits, frame, order);
    }
    return false;
}

// The frame at distance at, its header already read: the distance one past its CRC-16
// when its subframes and both CRCs hold, 0 when they do not.
std::uint64_t FrameEnd(WalkReader& reader, std::uint64_t at, const FrameHeader& frame,
                       bool& ranOut) {
    BitCursor bits(reader, at + frame.length);
    for (std::uint32_t channel = 0; channel < frame.channels; ++channel) {
        // The side channel of a stereo pair has a bit more.
        const bool side = (frame.assignment == 8 && channel == 1) ||
                          (frame.assignment == 9 && channel == 0) ||
                          (frame.assignment == 10 && channel == 1);
        if (!SkipSubframe(bits, frame, frame.bitsPerSample + (side ? 1 : 0))) {
            ranOut = !reader.Stopped() && bits.ByteAt() >= reader.Available();
            return 0;
        }
    }
    if (!bits.AlignedWithZeros()) return 0;
    const std::uint64_t crcAt = bits.ByteAt();
    std::uint8_t chunk[4096];
    std::uint32_t crc = 0;
    for (std::uint64_t from = at; from < crcAt + 2;) {
        const std::uint64_t left = crcAt + 2 - from;
        const std::size_t take =
            left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
        if (!reader.Read(from, chunk, take)) {
            ranOut = !reader.Stopped();
            return 0;
        }
        crc = Crc16Update(crc, chunk, take);
        from += take;
    }
    return crc == 0 ? crcAt + 2 : 0;
}

// The length of an ID3v2 tag at the start, 0 when there is none, ~0 when it is damaged.
std::uint64_t Id3v2Length(const std::uint8_t* h) {
    if (std::memcmp(h, "ID3", 3) != 0) return 0;
    const std::uint8_t major = h[3];
    const std::uint8_t flags = h[5];
    if (major < 2 || major > 4 || h[4] == 0xFF) return ~0ull;
    std::uint64_t size = 0;
    for (int k = 6; k < 10; ++k) {
        if ((h[k] & 0x80) != 0) return ~0ull;
        size = (size << 7) | h[k];
    }
    return 10 + size + (major == 4 && (flags & 0x10) != 0 ? 10 : 0);
}

}  // namespace

WalkResult WalkFlac(WalkReader& reader) {
    std::uint8_t h[10];
    if (!reader.Read(0, h, 4)) return WalkDoesNotHold();
    std::uint64_t at = 0;
    if (std::memcmp(h, "ID3", 3) == 0) {
        // A tag, perhaps zeros after it, then the marker.
        if (!reader.Read(0, h, 10)) return WalkDoesNotHold();
        at = Id3v2Length(h);
        if (at == ~0ull) return WalkDoesNotHold();
        const std::uint64_t end = at + kMaxPaddingAfterTag;
        std::uint8_t byte = 0;
        while (at < end && reader.Byte(at, byte) && byte == 0) ++at;
        if (!reader.Read(at, h, 4)) return WalkDoesNotHold();
    }
    if (std::memcmp(h, "fLaC", 4) != 0) return WalkDoesNotHold();
    at += 4;

    // The metadata blocks, the stream information first and once.
    StreamInfo info;
    for (bool first = true, last = false; !last; first = false) {
        std::uint8_t block[4 + 34];
        // Once the stream information holds, a source that ends here cut the file.
        if (!reader.Read(at, block, 4)) return first ? WalkDoesNotHold() : reader.RanOut();
        last = (block[0] & 0x80) != 0;
        const std::uint32_t type = block[0] & 0x7F;
        const std::uint32_t length = (std::uint32_t{block[1]} << 16) | LoadBe16(block + 2);
        if (first != (type == kStreamInfo) || type > kLastReservedType) return WalkDoesNotHold();
        if (first) {
            if (length != 34 || !reader.Read(at + 4, block + 4, 34)) return WalkDoesNotHold();
            const std::uint32_t minBlock = LoadBe16(block + 4);
            info.maxBlockSize = LoadBe16(block + 6);
            const std::uint32_t packed = LoadBe32(block + 14);  // rate, channels, depth, count
            info.sampleRate = packed >> 12;
            info.channels = ((packed >> 9) & 7) + 1;
            info.bitsPerSample = ((packed >> 4) & 31) + 1;
            info.totalSamples = (std::uint64_t{packed & 15} << 32) | LoadBe32(block + 18);
            if (minBlock < 16 || info.maxBlockSize < minBlock || info.sampleRate == 0 ||
                info.sampleRate > 655350 || info.bitsPerSample < 4) {
                return WalkDoesNotHold();
            }
        }
        at += 4u + length;
    }

    // The frames.
    std::uint64_t frames = 0;
    std::uint64_t samples = 0;
    FrameHeader previous;
    for (;;) {
        if (info.totalSamples != 0 && samples >= info.totalSamples) break;
        FrameHeader frame;
        if (!ReadFrameHeader(reader, at, info, frame)) {
            if (reader.Stopped()) return WalkDoesNotHold();
            // Too few bytes left for a frame header: the file ends here, or is cut short
            // of the samples it counts (or of its first frame).
            const bool cut = frames == 0 || (info.totalSamples != 0 && samples < info.totalSamples);
            if (at + 16 > reader.Available() && cut) return reader.RanOut();
            break;
        }
        if (frames > 0 && (frame.variable != previous.variable ||
                           frame.number != (frame.variable ? samples : previous.number + 1))) {
            break;
        }
        if (frames == 0 && frame.number != 0) return WalkDoesNotHold();
        bool ranOut = false;
        const std::uint64_t end = FrameEnd(reader, at, frame, ranOut);
        if (end == 0) {
            if (reader.Stopped()) return WalkDoesNotHold();
            if (ranOut) return reader.RanOut();
            if (frames == 0) return WalkDoesNotHold();
            break;
        }
        ++frames;
        samples += frame.blockSize;
        previous = frame;
        at = end;
    }
    if (frames == 0) return WalkDoesNotHold();
    std::uint8_t tag[3];
    if (at + kId3v1Size <= reader.Available() && reader.Read(at, tag, 3) &&
        std::memcmp(tag, "TAG", 3) == 0) {
        at += kId3v1Size;
    }
    return WalkHolds(at);
}

}  // namespace vantrelo
