// Sound (and AVI, which shares RIFF with WAVE): the length in time from the header's rate
// and the data's size or the frame count, where the format keeps them near its start; Ogg
// from the granule position of its last page.
#include <cmath>
#include <cstring>

#include "facts/format_facts.h"

namespace vantrelo {
namespace {

void SetDuration(FileFacts& facts, double seconds) {
    // Nothing real lasts longer than a year; such a value is a field misread.
    if (seconds > 0 && seconds < 366.0 * 86400) facts.durationSeconds = seconds;
}

}  // namespace

void RiffFacts(FactReader& file, FileFacts& facts) {
    std::uint8_t head[12];
    if (!file.Read(0, head, sizeof head)) return;
    const bool big = std::memcmp(head, "RIFX", 4) == 0;
    const auto u32 = [&](std::uint64_t at, std::uint32_t& value) {
        return big ? file.U32Be(at, value) : file.U32Le(at, value);
    };
    if (std::memcmp(head + 8, "AVI ", 4) == 0) {
        // The main header, first in the header list: microseconds per frame, frames, size.
        std::uint8_t list[12];
        std::uint32_t perFrame = 0;
        std::uint32_t frames = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        if (!file.Read(12, list, sizeof list) || std::memcmp(list, "LIST", 4) != 0 ||
            std::memcmp(list + 8, "hdrl", 4) != 0 || !file.Read(24, list, 4) ||
            std::memcmp(list, "avih", 4) != 0 || !u32(32, perFrame) || !u32(48, frames) ||
            !u32(64, width) || !u32(68, height)) {
            return;
        }
        SetDuration(facts, static_cast<double>(perFrame) * frames / 1e6);
        if (width > 0 && height > 0) {
            facts.width = width;
            facts.height = height;
        }
        return;
    }
    if (std::memcmp(head + 8, "WAVE", 4) != 0) return;
    std::uint32_t byteRate = 0;
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < 64; ++chunks) {
        std::uint8_t id[4];
        std::uint32_t size = 0;
        if (!file.Read(at, id, 4) || !u32(at + 4, size)) return;
        const std::uint64_t data = at + 8;
        if (std::memcmp(id, "fmt ", 4) == 0 && !u32(data + 8, byteRate)) return;
        if (std::memcmp(id, "data", 4) == 0) {
            // A streamed file's size field may not be set: what the file holds counts.
            const std::uint64_t held = file.Size() > data ? file.Size() - data : 0;
            const std::uint64_t bytes = size < held ? size : held;
            if (byteRate > 0) SetDuration(facts, static_cast<double>(bytes) / byteRate);
            return;
        }
        at = data + size + (size & 1);
    }
}

void Mp3Facts(FactReader& file, FileFacts& facts) {
    std::uint64_t at = 0;
    std::uint8_t h[10];
    if (!file.Read(0, h, sizeof h)) return;
    if (std::memcmp(h, "ID3", 3) == 0) {
        const std::uint64_t tag =
            (h[6] & 0x7Fu) << 21 | (h[7] & 0x7Fu) << 14 | (h[8] & 0x7Fu) << 7 | (h[9] & 0x7Fu);
        at = 10 + tag + ((h[5] & 0x10) != 0 ? 10 : 0);
    }
    std::uint8_t f[4];
    if (!file.Read(at, f, 4) || f[0] != 0xFF || (f[1] & 0xE0) != 0xE0) return;
    const int version = (f[1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    const int layer = (f[1] >> 1) & 3;    // 3: layer I, 2: II, 1: III
    const int rateIndex = (f[2] >> 2) & 3;
    const int bitrateIndex = f[2] >> 4;
    if (version == 1 || layer == 0 || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15) {
        return;
    }
    static const int kRates[3] = {44100, 48000, 32000};
    const int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    const int kbps = kBitrates[version == 3 ? 0 : 1][3 - layer][bitrateIndex];
    const int samples = layer == 3 ? 384 : layer == 2 ? 1152 : version == 3 ? 1152 : 576;
    // A VBR file's first frame counts its frames: Xing (or Info) after the side information,
    // or VBRI 32 bytes in.
    const bool mono = (f[3] >> 6) == 3;
    const std::uint64_t side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    std::uint8_t x[12];
    std::uint32_t frames = 0;
    if (file.Read(at + 4 + side, x, 12) &&
        (std::memcmp(x, "Xing", 4) == 0 || std::memcmp(x, "Info", 4) == 0) && (x[7] & 1) != 0) {
        frames = static_cast<std::uint32_t>(x[8]) << 24 | x[9] << 16 | x[10] << 8 | x[11];
    } else if (file.Read(at + 36, x, 4) && std::memcmp(x, "VBRI", 4) == 0) {
        file.U32Be(at + 36 + 14, frames);
    }
    if (frames > 0) {
        SetDuration(facts, static_cast<double>(frames) * samples / rate);
        return;
    }
    // Constant bit rate: the frames' bytes, without the tags at the end.
    std::uint64_t end = file.Size();
    std::uint8_t tag[3];
    if (end >= at + 128 && file.Read(end - 128, tag, 3) && std::memcmp(tag, "TAG", 3) == 0) {
        end -= 128;
    }
    if (end > at) SetDuration(facts, static_cast<double>(end - at) * 8 / (kbps * 1000.0));
}

void OggFacts(FactReader& file, FileFacts& facts) {
    // The first page's first packet names the codec and its rate.
    std::uint32_t segments = 0;
    std::uint32_t serial = 0;
    if (!file.U8(26, segments) || !file.U32Le(14, serial)) return;
    const std::uint64_t packet = 27 + segments;
    std::uint8_t p[32];
    if (!file.Read(packet, p, sizeof p)) return;
    std::uint32_t rate = 0;
    std::uint64_t skip = 0;
    if (std::memcmp(p, "\x01vorbis", 7) == 0) {
        rate = LoadLe32(p + 12);
    } else if (std::memcmp(p, "OpusHead", 8) == 0) {
        rate = 48000;  // Opus counts its granules at 48 kHz, whatever it was made from
        skip = LoadLe16(p + 10);
    } else if (std::memcmp(p,
                           "\x7F"
                           "FLAC",
                           5) == 0 &&
               std::memcmp(p + 9, "fLaC", 4) == 0) {
        rate = static_cast<std::uint32_t>(p[27]) << 12 | p[28] << 4 | p[29] >> 4;
    } else if (std::memcmp(p, "Speex   ", 8) == 0) {
        if (!file.U32Le(packet + 36, rate)) return;
    } else {
        return;  // Theora and the rest count their granules otherwise
    }
    if (rate == 0) return;
    // The last page of that stream, from the end back; a chained file ends with another.
    std::uint8_t block[4096 + 27];
    const std::uint64_t size = file.Size();
    const std::uint64_t lowest = size > 65536 ? size - 65536 : 0;
    for (std::uint64_t end = size; end > lowest;) {
        const std::uint64_t from = end - lowest > 4096 ? end - 4096 : lowest;
        const std::uint64_t more = size - from < sizeof block ? size - from : sizeof block;
        const auto count = static_cast<std::size_t>(more);
        if (!file.Read(from, block, count)) return;
        for (std::size_t k = static_cast<std::size_t>(end - from); k-- > 0;) {
            if (k + 27 > count || std::memcmp(block + k, "OggS", 4) != 0) continue;
            const std::uint32_t pageSerial = LoadLe32(block + k + 14);
            const std::uint64_t granule = LoadLe64(block + k + 6);
            // Another stream's page (a movie's picture, the next link of a chain), or one
            // where no packet ends.
            if (pageSerial != serial || granule == ~0ull) continue;
            if (granule > skip) SetDuration(facts, static_cast<double>(granule - skip) / rate);
            return;
        }
        end = from;
    }
}

void FlacFacts(FactReader& file, FileFacts& facts) {
    std::uint8_t s[18];
    if (!file.Read(8, s, sizeof s)) return;
    const std::uint32_t rate = static_cast<std::uint32_t>(s[10]) << 12 | s[11] << 4 | s[12] >> 4;
    const std::uint64_t samples = static_cast<std::uint64_t>(s[13] & 0x0F) << 32 |
                                  static_cast<std::uint64_t>(s[14]) << 24 | s[15] << 16 |
                                  s[16] << 8 | s[17];
    if (rate > 0 && samples > 0) SetDuration(facts, static_cast<double>(samples) / rate);
}

void AiffFacts(FactReader& file, FileFacts& facts) {
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < 64; ++chunks) {
        std::uint8_t id[4];
        std::uint32_t size = 0;
        if (!file.Read(at, id, 4) || !file.U32Be(at + 4, size)) return;
        if (std::memcmp(id, "COMM", 4) == 0) {
            std::uint8_t c[18];
            if (size < 18 || !file.Read(at + 8, c, sizeof c)) return;
            const std::uint32_t frames =
                static_cast<std::uint32_t>(c[2]) << 24 | c[3] << 16 | c[4] << 8 | c[5];
            // The rate is an 80-bit extended float: sign and exponent, then a 64-bit mantissa.
            const int exponent = ((c[8] & 0x7F) << 8 | c[9]) - 16383 - 63;
            std::uint64_t mantissa = 0;
            for (int k = 10; k < 18; ++k) mantissa = mantissa << 8 | c[k];
            const double rate = std::ldexp(static_cast<double>(mantissa), exponent);
            if (rate >= 1 && rate < 1e7) SetDuration(facts, frames / rate);
            return;
        }
        at += 8 + static_cast<std::uint64_t>(size) + (size & 1);
    }
}

void AuFacts(FactReader& file, FileFacts& facts) {
    std::uint32_t offset = 0;
    std::uint32_t bytes = 0;
    std::uint32_t encoding = 0;
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    if (!file.U32Be(4, offset) || !file.U32Be(8, bytes) || !file.U32Be(12, encoding) ||
        !file.U32Be(16, rate) || !file.U32Be(20, channels) || rate == 0 || channels == 0) {
        return;
    }
    static const std::uint32_t kSampleBytes[8] = {0, 1, 1, 2, 3, 4, 4, 8};
    const std::uint32_t sample = encoding < 8 ? kSampleBytes[encoding] : encoding == 27 ? 1 : 0;
    if (sample == 0 || offset > file.Size()) return;
    const std::uint64_t held = file.Size() - offset;
    const std::uint64_t data = bytes != 0xFFFFFFFF && bytes < held ? bytes : held;
    SetDuration(facts, static_cast<double>(data) / (static_cast<double>(sample) * channels * rate));
}

void AsfFacts(FactReader& file, FileFacts& facts) {
    // The file properties object among the header's: its play duration (100-ns steps, the
    // preroll in milliseconds among them) and its creation date (a FILETIME).
    static const std::uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9,
                                                     0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0,
                                                     0x0C, 0x20, 0x53, 0x65};
    std::uint32_t objects = 0;
    if (!file.U32Le(24, objects)) return;
    std::uint64_t at = 30;
    for (std::uint32_t k = 0; k < objects && k < 256; ++k) {
        std::uint8_t id[16];
        std::uint64_t size = 0;
        if (!file.Read(at, id, sizeof id) || !file.U64Le(at + 16, size) || size < 24) return;
        if (std::memcmp(id, kFileProperties, 16) == 0) {
            std::uint64_t created = 0;
            std::uint64_t play = 0;
            std::uint64_t preroll = 0;
            if (!file.U64Le(at + 48, created) || !file.U64Le(at + 64, play) ||
                !file.U64Le(at + 80, preroll)) {
                return;
            }
            const double seconds =
                static_cast<double>(play) / 1e7 - static_cast<double>(preroll) / 1e3;
            SetDuration(facts, seconds);
            facts.date = DateFromFileTime(created);
            if (facts.date.Known()) facts.dateFrom = "ASF creation date";
            return;
        }
        at += size;
    }
}

}  // namespace vantrelo
