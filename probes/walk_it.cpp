// Impulse Tracker module (it): the 192-byte header, the order list and the offset tables of
// the instruments, samples and patterns, the song message, edit history and MIDI settings
// the header's flags announce, each instrument and sample header where its offset points,
// each sample's data (raw, or compressed blocks each led by its length), and each pattern's
// packed data by its length. The parts may lie in any order: the file ends where the part
// that reaches furthest ends, followed by the extension blocks some trackers append there
// (instrument and song properties, each a run of fields of four-character codes).
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kHeaderLength = 192;
constexpr std::uint32_t kMaxOrders = 1024;
constexpr std::uint32_t kMaxInstruments = 255;
constexpr std::uint32_t kMaxSamples = 4000;
constexpr std::uint32_t kMaxPatterns = 4000;
constexpr std::uint64_t kInstrumentLength = 554;  // the old layout and the new alike
constexpr std::uint64_t kSampleHeaderLength = 80;
constexpr std::uint64_t kMidiConfigLength = 4896;
constexpr std::uint32_t kMaxRows = 1024;

enum : std::uint32_t {
    kSpecialMessage = 0x1,
    kSpecialHistory = 0x2,
    kSpecialMidiConfig = 0x8,
    kSampleHasData = 0x1,
    kSample16Bit = 0x2,
    kSampleStereo = 0x4,
    kSampleCompressed = 0x8,
};

struct Extent {
    std::uint64_t end = 0;
    void Reach(std::uint64_t at) {
        if (at > end) end = at;
    }
};

// Compressed sample data: for each channel, blocks of a 16-bit length and that many bytes,
// each of which unpacks to at most 32,768 bytes of samples.
Part CompressedEnd(WalkReader& reader, std::uint64_t at, std::uint64_t length, bool sixteenBit,
                   bool stereo, std::uint64_t& end) {
    const std::uint64_t perBlock = sixteenBit ? 0x4000 : 0x8000;
    for (int channel = 0; channel < (stereo ? 2 : 1); ++channel) {
        for (std::uint64_t left = length; left > 0; left -= left < perBlock ? left : perBlock) {
            std::uint32_t block = 0;
            if (!reader.U16Le(at, block)) return Part::RanOut;
            if (block == 0) return Part::DoesNotHold;
            at += 2 + std::uint64_t{block};
        }
    }
    end = at;
    return Part::Holds;
}

Part SampleEnd(WalkReader& reader, std::uint64_t offset, Extent& extent) {
    std::uint8_t s[kSampleHeaderLength];
    if (!reader.Read(offset, s, sizeof s)) return Part::RanOut;
    if (std::memcmp(s, "IMPS", 4) != 0 || s[17] > 64 || s[19] > 64) return Part::DoesNotHold;
    extent.Reach(offset + kSampleHeaderLength);
    const std::uint32_t flags = s[18];
    const std::uint64_t length = LoadLe32(s + 48);
    const std::uint64_t data = LoadLe32(s + 72);
    if ((flags & kSampleHasData) == 0 || length == 0) return Part::Holds;
    if (length > (1u << 28) || data < kHeaderLength) return Part::DoesNotHold;
    const bool sixteenBit = (flags & kSample16Bit) != 0;
    const bool stereo = (flags & kSampleStereo) != 0;
    if ((flags & kSampleCompressed) != 0) {
        std::uint64_t end = 0;
        const Part part = CompressedEnd(reader, data, length, sixteenBit, stereo, end);
        if (part == Part::Holds) extent.Reach(end);
        return part;
    }
    extent.Reach(data + length * (sixteenBit ? 2 : 1) * (stereo ? 2 : 1));
    return Part::Holds;
}

Part PatternEnd(WalkReader& reader, std::uint64_t offset, Extent& extent) {
    std::uint8_t p[8];
    if (!reader.Read(offset, p, sizeof p)) return Part::RanOut;
    const std::uint32_t rows = LoadLe16(p + 2);
    if (rows == 0 || rows > kMaxRows) return Part::DoesNotHold;
    extent.Reach(offset + 8 + LoadLe16(p));
    return Part::Holds;
}

// A four-character code of an extension field: plain ASCII, not all of it below the letters.
bool IsFieldCode(const std::uint8_t* code) {
    const std::uint32_t value = LoadLe32(code);
    return (value & 0x80808080u) == 0 && (value & 0x60606060u) != 0;
}

// The song properties' codes, as they lie in the file (written backwards, most of them).
bool IsSongPropertyCode(const std::uint8_t* code) {
    static constexpr const char kCodes[][5] = {
        "..TD", "DTFR", ".BPR", ".MPR", "...C", "SnhC", "..MT", ".MMP", ".VWC", "VWSL", ".APS",
        "VTSV", ".VGD", "..PR", "RSMP", "CUES", "SWNG", ".FSM", "AUTH", "AMIM", "CCOL"};
    for (const char* known : kCodes) {
        if (std::memcmp(code, known, 4) == 0) return true;
    }
    return false;
}

// The extension blocks from at: "XTPM", the instrument properties, each field a code, a
// 16-bit size and that many bytes for each instrument, up to "STPM", the song properties,
// each a code, a size and the bytes. The song properties run to the end of their file,
// with no count or end mark, so only the codes that are known to be theirs are taken.
std::uint64_t ExtensionsEnd(WalkReader& reader, std::uint64_t at, std::uint32_t instruments) {
    std::uint8_t field[6];
    if (reader.Read(at, field, 4) && std::memcmp(field, "XTPM", 4) == 0) {
        std::uint64_t next = at + 4;
        while (reader.Read(next, field, sizeof field) && IsFieldCode(field) &&
               std::memcmp(field, "STPM", 4) != 0) {
            const std::uint64_t fieldEnd =
                next + sizeof field + std::uint64_t{LoadLe16(field + 4)} * instruments;
            if (fieldEnd > reader.Available()) break;
            next = fieldEnd;
        }
        at = next;
    }
    if (!reader.Read(at, field, 4) || std::memcmp(field, "STPM", 4) != 0) return at;
    at += 4;
    while (reader.Read(at, field, sizeof field) && IsSongPropertyCode(field)) {
        const std::uint64_t fieldEnd = at + sizeof field + LoadLe16(field + 4);
        if (fieldEnd > reader.Available()) break;
        at = fieldEnd;
    }
    return at;
}

}  // namespace

WalkResult WalkIt(WalkReader& reader) {
    std::uint8_t h[kHeaderLength];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    if (std::memcmp(h, "IMPM", 4) != 0) return WalkDoesNotHold();
    const std::uint32_t orders = LoadLe16(h + 32);
    const std::uint32_t instruments = LoadLe16(h + 34);
    const std::uint32_t samples = LoadLe16(h + 36);
    const std::uint32_t patterns = LoadLe16(h + 38);
    const std::uint32_t compatible = LoadLe16(h + 42);
    const std::uint32_t special = LoadLe16(h + 46);
    // A song has an order list (closed by 255), something to play, a speed and a tempo
    // of 31 or more; volumes and separation go to 128.
    if (orders == 0 || orders > kMaxOrders || instruments > kMaxInstruments ||
        samples > kMaxSamples || patterns > kMaxPatterns || samples + patterns == 0 ||
        compatible > 0x0FFF || h[48] > 128 || h[49] > 128 || h[50] == 0 || h[51] < 31 ||
        h[52] > 128) {
        return WalkDoesNotHold();
    }

    Extent extent;
    const std::uint64_t tables = kHeaderLength + orders;
    std::uint64_t at = tables + 4 * (std::uint64_t{instruments} + samples + patterns);
    extent.Reach(at);
    if ((special & kSpecialHistory) != 0) {
        std::uint32_t entries = 0;
        if (!reader.U16Le(at, entries)) return reader.RanOut();
        at += 2 + 8 * std::uint64_t{entries};
    }
    if ((special & kSpecialMidiConfig) != 0) at += kMidiConfigLength;
    extent.Reach(at);
    // Pattern and channel names, which one tracker writes here.
    for (;;) {
        std::uint8_t chunk[8];
        if (!reader.Read(at, chunk, sizeof chunk) ||
            (std::memcmp(chunk, "PNAM", 4) != 0 && std::memcmp(chunk, "CNAM", 4) != 0)) {
            break;
        }
        at += 8 + std::uint64_t{LoadLe32(chunk + 4)};
        extent.Reach(at);
    }
    if ((special & kSpecialMessage) != 0) {
        std::uint32_t length = 0;
        std::uint32_t offset = 0;
        if (!reader.U16Le(54, length) || !reader.U32Le(56, offset)) return WalkDoesNotHold();
        if (length != 0 && offset < kHeaderLength) return WalkDoesNotHold();
        if (length != 0) extent.Reach(std::uint64_t{offset} + length);
    }

    // Every offset table entry, then the part it points to.
    for (std::uint64_t k = 0; k < std::uint64_t{instruments} + samples + patterns; ++k) {
        std::uint32_t offset = 0;
        if (!reader.U32Le(tables + 4 * k, offset)) return reader.RanOut();
        const bool pattern = k >= std::uint64_t{instruments} + samples;
        if (offset == 0 && pattern) continue;  // an empty pattern of 64 rows
        if (offset < tables) return WalkDoesNotHold();
        Part part = Part::Holds;
        if (k < instruments) {
            std::uint8_t magic[4];
            if (!reader.Read(offset, magic, 4)) return reader.RanOut();
            if (std::memcmp(magic, "IMPI", 4) != 0) return WalkDoesNotHold();
            extent.Reach(offset + kInstrumentLength);
        } else if (!pattern) {
            part = SampleEnd(reader, offset, extent);
        } else {
            part = PatternEnd(reader, offset, extent);
        }
        if (part != Part::Holds) return PartFailed(reader, part);
    }
    if (extent.end > reader.Available()) return reader.RanOut();
    return reader.EndsAt(ExtensionsEnd(reader, extent.end, instruments));
}

}  // namespace vantrelo
