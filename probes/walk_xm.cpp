// FastTracker 2 extended module (xm): the header, each pattern by its header and packed data,
// each instrument by its header, its sample headers and their sample data, then the text,
// MIDI and name chunks that some trackers append. Versions 1.02 and 1.03 store the
// instrument headers first, then the patterns, then all sample data; 1.02 keeps a pattern's
// row count in one byte.
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kHeaderSizeField = 60;
constexpr std::uint32_t kMaxChannels = 128;
constexpr std::uint32_t kMaxPatterns = 256;
constexpr std::uint32_t kMaxInstruments = 255;
constexpr std::uint32_t kMaxRows = 256;
constexpr std::uint32_t kMaxSamples = 32;
constexpr std::uint32_t kInstrumentFixed = 29;        // size, name, type, sample count
constexpr std::uint32_t kInstrumentWithSamples = 33;  // and the sample header size
constexpr std::uint32_t kSampleHeaderFixed = 18;  // lengths, volume, tune, type, pan, note, 0xAD
constexpr std::uint8_t kAdpcm = 0xAD;

struct Module {
    std::uint32_t version;
    std::uint32_t channels;
};

// The patterns from at; false when one does not hold. at ends past the last one.
bool WalkPatterns(WalkReader& reader, const Module& module, std::uint32_t count, std::uint64_t& at,
                  bool& ranOut) {
    std::uint8_t h[9];
    const bool shortRows = module.version == 0x0102;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (!reader.Read(at, h, shortRows ? 8 : 9)) return !(ranOut = true);
        const std::uint32_t headerLength = LoadLe32(h);
        std::uint32_t rows = shortRows ? h[5] + 1u : LoadLe16(h + 5);
        if (rows == 0) rows = kMaxRows;  // players read 0 rows as 256
        const std::uint32_t packed = shortRows ? LoadLe16(h + 6) : LoadLe16(h + 7);
        if (h[4] != 0 || headerLength < (shortRows ? 8u : 9u) || headerLength > 1024 ||
            rows > kMaxRows || packed > rows * module.channels * 5) {
            return false;
        }
        at += headerLength + std::uint64_t{packed};
    }
    return true;
}

// The instruments from at, with their sample headers; false when one does not hold. Each
// instrument's sample data follows it, or from version 1.03 down, is added to allData for the
// caller to place after the patterns.
bool WalkInstruments(WalkReader& reader, std::uint32_t count, bool dataFollows, std::uint64_t& at,
                     std::uint64_t& allData, bool& ranOut) {
    std::uint8_t h[kSampleHeaderFixed];
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t size = 0;
        std::uint32_t samples = 0;
        std::uint32_t sampleHeader = 0;
        if (!reader.U32Le(at, size) || !reader.U16Le(at + 27, samples)) return !(ranOut = true);
        if (size < kInstrumentFixed || size > 65536) return false;
        if (samples == 0) {
            at += size;
            continue;
        }
        if (!reader.U32Le(at + 29, sampleHeader)) return !(ranOut = true);
        if (size < kInstrumentWithSamples || samples > kMaxSamples ||
            sampleHeader < kSampleHeaderFixed || sampleHeader > 1024) {
            return false;
        }
        at += size;
        std::uint64_t data = 0;
        for (std::uint32_t s = 0; s < samples; ++s) {
            if (!reader.Read(at, h, sizeof h)) return !(ranOut = true);
            const std::uint64_t length = LoadLe32(h);
            // Four-bit ADPCM: a 16-byte table, then two samples a byte.
            data += h[17] == kAdpcm ? 16 + (length + 1) / 2 : length;
            at += sampleHeader;
        }
        if (dataFollows) {
            at += data;
        } else {
            allData += data;
        }
    }
    return true;
}

bool IsTrailingChunk(const std::uint8_t* id) {
    return std::memcmp(id, "text", 4) == 0 || std::memcmp(id, "MIDI", 4) == 0 ||
           std::memcmp(id, "PNAM", 4) == 0 || std::memcmp(id, "CNAM", 4) == 0;
}

}  // namespace

WalkResult WalkXm(WalkReader& reader) {
    std::uint8_t h[80];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    if (std::memcmp(h, "Extended Module: ", 17) != 0) return WalkDoesNotHold();
    Module module{};
    module.version = LoadLe16(h + 58);
    const std::uint32_t headerSize = LoadLe32(h + 60);
    const std::uint32_t songLength = LoadLe16(h + 64);
    module.channels = LoadLe16(h + 68);
    const std::uint32_t patterns = LoadLe16(h + 70);
    const std::uint32_t instruments = LoadLe16(h + 72);
    if (module.version < 0x0102 || module.version > 0x0104 || headerSize < 20 ||
        headerSize > 65536 || songLength > 256 || module.channels == 0 ||
        module.channels > kMaxChannels || patterns > kMaxPatterns ||
        instruments > kMaxInstruments) {
        return WalkDoesNotHold();
    }

    std::uint64_t at = kHeaderSizeField + headerSize;
    bool ranOut = false;
    std::uint64_t sampleData = 0;
    const bool held = module.version >= 0x0104
                          ? WalkPatterns(reader, module, patterns, at, ranOut) &&
                                WalkInstruments(reader, instruments, true, at, sampleData, ranOut)
                          : WalkInstruments(reader, instruments, false, at, sampleData, ranOut) &&
                                WalkPatterns(reader, module, patterns, at, ranOut);
    if (ranOut) return reader.RanOut();
    if (!held) return WalkDoesNotHold();
    at += sampleData;

    std::uint8_t chunk[8];
    while (at < reader.Available() && reader.Read(at, chunk, sizeof chunk) &&
           IsTrailingChunk(chunk)) {
        const std::uint64_t length = LoadLe32(chunk + 4);
        if (at + 8 + length > reader.Available()) break;
        at += 8 + length;
    }
    return reader.EndsAt(at);
}

}  // namespace vantrelo
