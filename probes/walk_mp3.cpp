// MPEG audio (mp3): the ID3v2 tags in front when there are any (a tagger may put one in
// front of another), then a run of consecutive MPEG audio frames that keep the first
// frame's version, layer and sample rate, then the APE and ID3v1 tags that may close the
// file. Without a tag in front, several frames must follow each other before the run is
// believed, so that stray FF Fx bytes give no file. A frame after the first that carries a
// Xing, Info or VBRI header starts another stream: the run ends there.
#include <algorithm>
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kFramesWithoutTag = 4;
constexpr std::uint32_t kFramesAfterTag = 1;
constexpr std::uint64_t kMaxPaddingAfterTag = 65536;
constexpr int kMaxLeadingTags = 4;
constexpr std::uint64_t kId3v1Size = 128;
constexpr std::uint64_t kId3v1PlusSize = 227;
constexpr std::uint64_t kApeHeaderSize = 32;
constexpr std::uint32_t kApeIsHeader = 1u << 29;
constexpr std::uint8_t kApeMagic[8] = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
constexpr std::uint64_t kMaxApeTagSearch = 65536;

// Kilobits a second by [version is 1][layer 1 to 3][index 1 to 14].
constexpr std::uint16_t kBitrates[2][3][15] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
};
// Hertz by [version field 0 (2.5), 2 (2), 3 (1)][index].
constexpr std::uint32_t kSampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

struct Frame {
    std::uint32_t length = 0;
    std::uint32_t sideInfo = 0;  // bytes from the frame start to where a Xing header sits
};

// The frame a four-byte header describes, or length 0 when it is not a frame header (the
// free bit rate included: such a frame's length cannot be told from its header).
Frame ParseFrameHeader(const std::uint8_t* h) {
    Frame frame;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return frame;
    const unsigned version = (h[1] >> 3) & 3;    // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const unsigned layerBits = (h[1] >> 1) & 3;  // 1: III, 2: II, 3: I
    const unsigned bitrateIndex = h[2] >> 4;
    const unsigned rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3 || (h[3] & 3) == 2) {
        return frame;
    }
    const unsigned layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const std::uint32_t bitrate = kBitrates[mpeg1 ? 1 : 0][layer - 1][bitrateIndex] * 1000u;
    const std::uint32_t rate = kSampleRates[version][rateIndex];
    const std::uint32_t padding = (h[2] >> 1) & 1;
    if (layer == 1) {
        frame.length = (12 * bitrate / rate + padding) * 4;
    } else if (layer == 3 && !mpeg1) {
        frame.length = 72 * bitrate / rate + padding;
    } else {
        frame.length = 144 * bitrate / rate + padding;
    }
    const bool mono = (h[3] >> 6) == 3;
    frame.sideInfo =
        4u + ((h[1] & 1) == 0 ? 2u : 0u) + (mpeg1 ? (mono ? 17u : 32u) : (mono ? 9u : 17u));
    return frame;
}

// Version, layer, protection and sample rate stay the same through a stream.
bool SameStream(const std::uint8_t* first, const std::uint8_t* h) {
    return first[1] == h[1] && (first[2] & 0x0C) == (h[2] & 0x0C);
}

bool StartsStream(WalkReader& reader, std::uint64_t at, const Frame& frame) {
    std::uint8_t tag[4];
    if (frame.sideInfo + 4 <= frame.length && reader.Read(at + frame.sideInfo, tag, 4) &&
        (std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0)) {
        return true;
    }
    return 36 + 4 <= frame.length && reader.Read(at + 36, tag, 4) &&
           std::memcmp(tag, "VBRI", 4) == 0;
}

// The length of the ID3v2 tag at the start, 0 when there is none, ~0 when it is damaged.
std::uint64_t Id3v2Length(const std::uint8_t* h) {
    if (std::memcmp(h, "ID3", 3) != 0) return 0;
    const std::uint8_t major = h[3];
    const std::uint8_t flags = h[5];
    const std::uint8_t unused = major == 2 ? 0x3F : major == 3 ? 0x1F : 0x0F;
    if (major < 2 || major > 4 || h[4] == 0xFF || (flags & unused) != 0) return ~0ull;
    std::uint64_t size = 0;
    for (int k = 6; k < 10; ++k) {
        if ((h[k] & 0x80) != 0) return ~0ull;
        size = (size << 7) | h[k];
    }
    const bool footer = major == 4 && (flags & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

// The length of the APE tag at distance at, 0 when there is none. A tag with a header says
// its size there; a tag with only a footer (version 1, and some version 2 writers) is found
// by its footer, whose size must reach back exactly to at.
std::uint64_t ApeTagLength(WalkReader& reader, std::uint64_t at) {
    std::uint8_t h[kApeHeaderSize];
    if (reader.Read(at, h, kApeHeaderSize) && std::memcmp(h, "APETAGEX", 8) == 0) {
        const std::uint32_t version = LoadLe32(h + 8);
        const std::uint32_t size = LoadLe32(h + 12);
        std::uint8_t footer[8];
        if ((version == 1000 || version == 2000) && (LoadLe32(h + 20) & kApeIsHeader) != 0 &&
            size >= kApeHeaderSize && reader.Read(at + size, footer, 8) &&
            std::memcmp(footer, "APETAGEX", 8) == 0) {
            return kApeHeaderSize + size;
        }
        return 0;
    }
    // An item starts with its value's length and flags, then its key of printable letters.
    std::uint8_t item[9];
    if (!reader.Read(at, item, sizeof item) || item[8] < 0x20 || item[8] > 0x7E) return 0;
    std::uint8_t chunk[4096];
    constexpr std::size_t kOverlap = 7;
    for (std::uint64_t from = at; from - at < kMaxApeTagSearch;) {
        const std::uint64_t rest = reader.Available() - from;
        const std::size_t take =
            rest < sizeof chunk ? static_cast<std::size_t>(rest) : sizeof chunk;
        if (take < 8 || !reader.Read(from, chunk, take)) return 0;
        const std::uint8_t* found = std::search(chunk, chunk + take, kApeMagic, kApeMagic + 8);
        if (found != chunk + take) {
            const std::uint64_t footer = from + static_cast<std::uint64_t>(found - chunk);
            if (!reader.Read(footer, h, kApeHeaderSize)) return 0;
            const std::uint32_t version = LoadLe32(h + 8);
            const std::uint64_t size = LoadLe32(h + 12);
            const bool holds = (version == 1000 || version == 2000) &&
                               (LoadLe32(h + 20) & kApeIsHeader) == 0 &&
                               footer + kApeHeaderSize - at == size;
            return holds ? size : 0;
        }
        from += take - kOverlap;
    }
    return 0;
}

}  // namespace

WalkResult WalkMp3(WalkReader& reader) {
    // Nothing is believed before a whole tag header or frame header has been read.
    std::uint8_t h[kApeHeaderSize];
    std::uint64_t tag = 0;  // the bytes of the ID3v2 tags in front, their padding included
    if (!reader.Read(0, h, 4)) return WalkDoesNotHold();
    std::uint64_t at = 0;
    // Some taggers put a tag of their own in front of the one already there.
    for (int tags = 0; tags < kMaxLeadingTags; ++tags) {
        if (!reader.Read(at, h, 10) || std::memcmp(h, "ID3", 3) != 0) break;
        const std::uint64_t length = Id3v2Length(h);
        if (length == ~0ull) {
            if (tags == 0) return WalkDoesNotHold();
            break;
        }
        at += length;
        // Some writers pad past the tag's stated size with zeros before the first frame.
        std::uint8_t zeros[512];
        for (const std::uint64_t end = at + kMaxPaddingAfterTag; at < end;) {
            if (!reader.Read(at, zeros, 1) || zeros[0] != 0) break;
            const std::uint64_t rest = reader.Available() - at;
            const std::size_t take =
                rest < sizeof zeros ? static_cast<std::size_t>(rest) : sizeof zeros;
            if (!reader.Read(at, zeros, take)) break;
            std::size_t k = 0;
            while (k < take && zeros[k] == 0) ++k;
            at += k;
            if (k < take) break;
        }
        tag = at;
    }
    if (reader.Stopped()) return WalkDoesNotHold();

    // The run of frames.
    std::uint8_t first[4];
    std::uint32_t frames = 0;
    for (;;) {
        if (!reader.Read(at, h, 4)) {
            if (at >= reader.Available() && frames > 0) break;  // the source ends after a frame
            if (frames >= (tag > 0 ? kFramesAfterTag : kFramesWithoutTag)) return reader.RanOut();
            return WalkDoesNotHold();
        }
        const Frame frame = ParseFrameHeader(h);
        if (frame.length == 0) break;
        if (frames == 0) {
            std::memcpy(first, h, 4);
        } else if (!SameStream(first, h) || StartsStream(reader, at, frame)) {
            break;
        }
        at += frame.length;
        ++frames;
    }
    if (frames < (tag > 0 ? kFramesAfterTag : kFramesWithoutTag)) return WalkDoesNotHold();
    if (at > reader.Available()) return reader.RanOut();

    // The tags that may close the file: an APE tag, then ID3v1 (with its extension in front
    // of it).
    at += ApeTagLength(reader, at);
    if (reader.Read(at, h, 4) && std::memcmp(h, "TAG+", 4) == 0 &&
        reader.Read(at + kId3v1PlusSize, h, 3) && std::memcmp(h, "TAG", 3) == 0) {
        at += kId3v1PlusSize;
    }
    if (at + kId3v1Size <= reader.Available() && reader.Read(at, h, 3) &&
        std::memcmp(h, "TAG", 3) == 0) {
        at += kId3v1Size;
    }
    return WalkHolds(at);
}

}  // namespace vantrelo
