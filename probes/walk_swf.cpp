// Flash movies (swf): the 8-byte header (FWS, CWS or ZWS, a version, the length of the
// movie uncompressed), then the movie: its frame rectangle, frame rate and count, and tags,
// each with a code the format defines and a length, to the End tag, which must be the
// movie's last bytes. FWS gives the file's own length, which the tags must fill. CWS (zlib,
// from version 6) and ZWS (LZMA, from 13) give only the uncompressed length: the walk
// inflates the movie with zlib, or decodes it with liblzma from its five LZMA properties,
// and the file ends where the compressed data ends, once exactly the length the header
// gives has come out and its tags held (zlib's Adler-32 checks its bytes too).
//
// Left out: movies with bytes after their End tag or tags of codes no tool defines; ZWS
// movies whose dictionary is over 64 MiB while the movie is larger; and, in a build
// without zlib or liblzma (Windows has no liblzma), CWS or ZWS movies: no file.
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

#if defined(VANTRELO_HAVE_ZLIB)
#include <zlib.h>
#endif
#if defined(VANTRELO_HAVE_LZMA)
#include <lzma.h>
#endif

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

#if defined(VANTRELO_HAVE_ZLIB)
// CWS: the movie inflated from byte 8 on.
WalkResult WalkDeflated(WalkReader& reader, std::uint64_t length) {
    MovieTags tags(length - kHeaderSize);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return WalkDoesNotHold();
    std::uint8_t in[kChunk];
    std::uint8_t out[kChunk];
    std::uint64_t at = kHeaderSize;
    std::uint64_t produced = 0;
    int status = Z_OK;
    bool cut = false;
    while (status == Z_OK && !tags.Bad()) {
        if (z.avail_in == 0) {
            const std::uint64_t rest = reader.Available() - at;
            if (rest == 0) {
                cut = true;
                break;
            }
            const std::size_t take = rest < kChunk ? static_cast<std::size_t>(rest) : kChunk;
            if (!reader.Read(at, in, take)) break;
            at += take;
            z.next_in = in;
            z.avail_in = static_cast<uInt>(take);
        }
        z.next_out = out;
        z.avail_out = sizeof out;
        status = inflate(&z, Z_NO_FLUSH);
        const std::size_t made = sizeof out - z.avail_out;
        produced += made;
        if (produced > length - kHeaderSize) break;
        tags.Feed(out, made);
        if (status == Z_BUF_ERROR && z.avail_in == 0) status = Z_OK;  // more input wanted
    }
    const std::uint64_t end = kHeaderSize + z.total_in;
    inflateEnd(&z);
    if (reader.Stopped() || tags.Bad()) return WalkDoesNotHold();
    if (cut) return tags.Tagged() ? reader.RanOut() : WalkDoesNotHold();
    if (status != Z_STREAM_END || produced != length - kHeaderSize || !tags.Ended()) {
        return WalkDoesNotHold();
    }
    return reader.EndsAt(end);
}
#endif

#if defined(VANTRELO_HAVE_LZMA)
constexpr std::uint32_t kZwsDataAt = 17;
constexpr std::uint32_t kMaxDictionary = 64u << 20;

// ZWS: the compressed length at byte 8, the LZMA properties at 12, the data from 17.
WalkResult WalkLzma(WalkReader& reader, std::uint64_t length) {
    std::uint8_t h[kZwsDataAt];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    const std::uint32_t properties = h[12];
    if (properties >= 9 * 5 * 5) return WalkDoesNotHold();
    const std::uint64_t body = length - kHeaderSize;
    std::uint64_t dictionary = LoadLe32(h + 13);
    // No match reaches further back than the movie's own length.
    if (dictionary > body) dictionary = body;
    if (dictionary < LZMA_DICT_SIZE_MIN) dictionary = LZMA_DICT_SIZE_MIN;
    if (dictionary > kMaxDictionary) return WalkDoesNotHold();
    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, 0)) return WalkDoesNotHold();
    options.dict_size = static_cast<std::uint32_t>(dictionary);
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    if (options.lc + options.lp > LZMA_LCLP_MAX) return WalkDoesNotHold();
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options.ext_size_low = static_cast<std::uint32_t>(body);
    options.ext_size_high = static_cast<std::uint32_t>(body >> 32);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options},
                                   {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&z, filters) != LZMA_OK) return WalkDoesNotHold();
    MovieTags tags(body);
    std::uint8_t in[kChunk];
    std::uint8_t out[kChunk];
    std::uint64_t at = kZwsDataAt;
    lzma_ret status = LZMA_OK;
    bool cut = false;
    while (status == LZMA_OK && !tags.Bad()) {
        lzma_action action = LZMA_RUN;
        if (z.avail_in == 0) {
            const std::uint64_t rest = reader.Available() - at;
            const std::size_t take = rest < kChunk ? static_cast<std::size_t>(rest) : kChunk;
            if (take == 0) {
                action = LZMA_FINISH;  // the end of the source: what is decoded is all
            } else if (!reader.Read(at, in, take)) {
                break;
            }
            at += take;
            z.next_in = in;
            z.avail_in = take;
        }
        z.next_out = out;
        z.avail_out = sizeof out;
        status = lzma_code(&z, action);
        tags.Feed(out, sizeof out - z.avail_out);
        if (action == LZMA_FINISH && status != LZMA_STREAM_END) cut = true;
    }
    const std::uint64_t end = kZwsDataAt + z.total_in;
    const std::uint64_t produced = z.total_out;
    lzma_end(&z);
    if (reader.Stopped() || tags.Bad()) return WalkDoesNotHold();
    if (cut) return tags.Tagged() ? reader.RanOut() : WalkDoesNotHold();
    if (status != LZMA_STREAM_END || produced != body || !tags.Ended()) return WalkDoesNotHold();
    return reader.EndsAt(end);
}
#endif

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
#if defined(VANTRELO_HAVE_ZLIB)
        case 'C':
            return h[3] >= 6 ? Swf(WalkDeflated(reader, length)) : WalkDoesNotHold();
#endif
#if defined(VANTRELO_HAVE_LZMA)
        case 'Z':
            return h[3] >= 13 ? Swf(WalkLzma(reader, length)) : WalkDoesNotHold();
#endif
        default:
            return WalkDoesNotHold();
    }
}

}  // namespace vantrelo
