// Flash movies (swf): the 8-byte header (FWS, CWS or ZWS, a version, the length of the
// movie uncompressed), then the movie: its frame rectangle, frame rate and count, and tags,
// each with a code the format defines and a length, to the End tag, which must be the
// movie's last bytes. FWS gives the file's own length, which the tags must fill. CWS (zlib,
// from version 6) and ZWS (LZMA, from 13) give only the uncompressed length: the walk
// decodes the movie with the decoders of compressed streams (zlib; liblzma, as the .lzma
// stream of its five LZMA properties and that length), and the file ends where the
// compressed data ends, once exactly the length the header gives has come out and its tags
// held (zlib's Adler-32 checks its bytes too).
//
// Left out: movies with bytes after their End tag or tags of codes no tool defines; ZWS
// movies whose dictionary (taken as large as the movie at most) is over the decoders'
// memory limit; and, in a build without a decoder (Windows has no liblzma), ZWS movies: no
// file.
#include <cstring>

#include "decoders/stream_decoder.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"


namespace vantrelo {
namespace {

constexpr std::uint32_t kHeaderSize = 8;
constexpr std::uint8_t kMaxVersion = 60;
constexpr std::size_t kChunk = 16384;
// The tag codes the format defines end at 94; 253 and 255 are tools' own, found in real
// movies.
constexpr std::uint32_t kLastTagCode = 100;
constexpr std::uint64_t kTagsBeforeCut = 4;

// The movie after the header, fed in pieces as it is read or decoded: its rectangle, rate
// and count, then the tags to the End tag, each inside the length the header gives.
class MovieTags {
  public:
    explicit MovieTags(std::uint64_t length) : length_(length) {}

    void Feed(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0 && stage_ != Stage::Bad) {
            if (stage_ == Stage::Done) {
                at_ += count;
                return;
            }
            if (skip_ > 0) {
                const std::size_t take = skip_ < count ? static_cast<std::size_t>(skip_) : count;
                skip_ -= take;
                at_ += take;
                bytes += take;
                count -= take;
                continue;
            }
            pending_[have_++] = *bytes++;
            --count;
            ++at_;
            if (have_ == need_) Next();
        }
    }
    // Bytes the walk may pass over without reading: the current tag's data.
    std::uint64_t Skippable() const { return stage_ == Stage::Bad ? 0 : skip_; }
    void Skip(std::uint64_t bytes) {
        skip_ -= bytes;
        at_ += bytes;
    }
    bool Bad() const { return stage_ == Stage::Bad; }
    bool Ended() const { return stage_ == Stage::Done; }
    // Whether enough tags held to take a movie cut after them for one: a stray header's
    // random bytes make a tag or two that fit its length now and then.
    bool Tagged() const { return tags_ >= kTagsBeforeCut || Ended(); }

  private:
    enum class Stage { Rectangle, Frames, Tag, LongTag, Done, Bad };

    void Next() {
        switch (stage_) {
            case Stage::Rectangle:
                if (need_ == 1) {
                    const unsigned bits = 5u + 4u * static_cast<unsigned>(pending_[0] >> 3);
                    need_ = (bits + 7) / 8;
                    if (need_ > 1) return;
                }
                Expect(Stage::Frames, 4);
                return;
            case Stage::Frames:
                Expect(Stage::Tag, 2);
                return;
            case Stage::Tag: {
                const std::uint32_t field = LoadLe16(pending_);
                const std::uint32_t code = field >> 6;
                if (code == 0) {
                    // The End tag is the movie's last bytes.
                    stage_ = field == 0 && at_ == length_ ? Stage::Done : Stage::Bad;
                    return;
                }
                if (code > kLastTagCode && code != 253 && code != 255) {
                    stage_ = Stage::Bad;
                    return;
                }
                if ((field & 0x3F) == 0x3F) {
                    Expect(Stage::LongTag, 4);
                    return;
                }
                Data(field & 0x3F);
                return;
            }
            case Stage::LongTag:
                Data(LoadLe32(pending_));
                return;
            case Stage::Done:
            case Stage::Bad:
                return;
        }
    }
    void Expect(Stage stage, unsigned bytes) {
        stage_ = stage;
        need_ = bytes;
        have_ = 0;
        if (at_ + bytes > length_) stage_ = Stage::Bad;  // its next field past its length
    }
    void Data(std::uint64_t bytes) {
        ++tags_;
        skip_ = bytes;
        Expect(Stage::Tag, 2);
        if (at_ + bytes + 2 > length_) stage_ = Stage::Bad;
    }

    std::uint64_t length_;
    std::uint64_t at_ = 0;
    std::uint64_t skip_ = 0;
    Stage stage_ = Stage::Rectangle;
    std::uint8_t pending_[17] = {};  // the rectangle at its longest, 5 + 4 * 31 bits
    unsigned have_ = 0;
    unsigned need_ = 1;
    std::uint64_t tags_ = 0;
};

WalkResult Swf(WalkResult result) {
    if (result.status != WalkStatus::DoesNotHold) result.extension = "swf";
    return result;
}

// FWS: the tags read from the source, their data passed over.
WalkResult WalkPlain(WalkReader& reader, std::uint64_t length) {
    MovieTags tags(length - kHeaderSize);
    std::uint64_t at = kHeaderSize;
    std::uint8_t bytes[16];
    while (!tags.Ended() && !tags.Bad()) {
        const std::uint64_t skip = tags.Skippable();
        if (skip > 0) {
            tags.Skip(skip);
            at += skip;
            continue;
        }
        if (!reader.Read(at, bytes, 1)) return tags.Tagged() ? reader.RanOut() : WalkDoesNotHold();
        tags.Feed(bytes, 1);
        ++at;
    }
    if (tags.Bad()) return WalkDoesNotHold();
    return reader.EndsAt(length);
}

// A compressed movie: its data from dataAt on, decoded by decoder after the bytes prefix
// (what the library's own format has in front that the movie's header gave in its way).
WalkResult WalkCompressed(WalkReader& reader, std::uint64_t length, StreamDecoder& decoder,
                          const std::uint8_t* prefix, std::size_t prefixCount,
                          std::uint64_t dataAt) {
    const std::uint64_t body = length - kHeaderSize;
    MovieTags tags(body);
    std::uint8_t in[kChunk];
    std::uint8_t out[kChunk];
    if (prefixCount > 0) std::memcpy(in, prefix, prefixCount);
    std::size_t held = prefixCount;  // bytes in in, from its start
    std::size_t next = 0;            // the first of them not yet decoded
    std::uint64_t at = dataAt;       // where the next bytes to read lie
    std::uint64_t used = 0;          // bytes the decoder took, the prefix's among them
    std::uint64_t produced = 0;
    for (;;) {
        if (next == held) {
            const std::uint64_t rest = reader.Available() - at;
            if (rest == 0) return tags.Tagged() ? reader.RanOut() : WalkDoesNotHold();
            held = rest < kChunk ? static_cast<std::size_t>(rest) : kChunk;
            if (!reader.Read(at, in, held)) return WalkDoesNotHold();
            at += held;
            next = 0;
        }
        std::size_t consumed = 0;
        std::size_t made = 0;
        const DecodeStatus status =
            decoder.Decode(in + next, held - next, consumed, out, sizeof out, made);
        used += consumed;
        next += consumed;
        produced += made;
        if (produced > body) return WalkDoesNotHold();
        tags.Feed(out, made);
        if (tags.Bad()) return WalkDoesNotHold();
        if (status == DecodeStatus::End) break;
        // A decoder that takes nothing and gives nothing would hold the walk forever.
        if (status != DecodeStatus::More || (consumed == 0 && made == 0 && next < held)) {
            return WalkDoesNotHold();
        }
    }
    if (reader.Stopped() || produced != body || !tags.Ended()) return WalkDoesNotHold();
    return reader.EndsAt(dataAt + used - prefixCount);
}

// CWS: a zlib stream from byte 8 on.
WalkResult WalkDeflated(WalkReader& reader, std::uint64_t length) {
    std::unique_ptr<StreamDecoder> decoder = MakeDecoder(Codec::Zlib);
    if (decoder == nullptr) return WalkDoesNotHold();
    return WalkCompressed(reader, length, *decoder, nullptr, 0, kHeaderSize);
}

constexpr std::uint32_t kZwsDataAt = 17;

// ZWS: the compressed length at byte 8, the five LZMA properties at 12, the data from 17,
// decoded as the .lzma stream of those properties and the movie's length.
WalkResult WalkLzmaMovie(WalkReader& reader, std::uint64_t length) {
    std::uint8_t h[kZwsDataAt];
    if (!reader.Read(0, h, sizeof h) || h[12] >= 9 * 5 * 5) return WalkDoesNotHold();
    const std::uint64_t body = length - kHeaderSize;
    // No match reaches further back than the movie's own length: a dictionary no larger.
    std::uint64_t dictionary = LoadLe32(h + 13);
    if (dictionary > body) dictionary = body < 4096 ? 4096 : body;
    std::uint8_t prefix[13] = {h[12]};
    for (int k = 0; k < 4; ++k) prefix[1 + k] = static_cast<std::uint8_t>(dictionary >> (8 * k));
    for (int k = 0; k < 8; ++k) prefix[5 + k] = static_cast<std::uint8_t>(body >> (8 * k));
    std::unique_ptr<StreamDecoder> decoder = MakeDecoder(Codec::Lzma);
    if (decoder == nullptr) return WalkDoesNotHold();
    return WalkCompressed(reader, length, *decoder, prefix, sizeof prefix, kZwsDataAt);
}

}  // namespace

WalkResult WalkSwf(WalkReader& reader) {
    std::uint8_t h[kHeaderSize];
    if (!reader.Read(0, h, sizeof h) || h[1] != 'W' || h[2] != 'S' || h[3] == 0 ||
        h[3] > kMaxVersion) {
        return WalkDoesNotHold();
    }
    // The rectangle, rate, count and an End tag at the least.
    const std::uint64_t length = LoadLe32(h + 4);
    if (length < kHeaderSize + 1 + 4 + 2) return WalkDoesNotHold();
    switch (h[0]) {
        case 'F':
            return Swf(WalkPlain(reader, length));
        case 'C':
            return h[3] >= 6 ? Swf(WalkDeflated(reader, length)) : WalkDoesNotHold();
        case 'Z':
            return h[3] >= 13 ? Swf(WalkLzmaMovie(reader, length)) : WalkDoesNotHold();
        default:
            return WalkDoesNotHold();
    }
}

}  // namespace vantrelo
