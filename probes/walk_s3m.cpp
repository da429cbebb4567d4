// Scream Tracker 3 module (s3m), walked from the file's first byte: the 96-byte header (its
// "SCRM" tag at 44), the order list, the paragraph pointers of the instruments and patterns
// and the channels' panning, each instrument header and its sample data where its pointer
// says, and each pattern's packed rows: 64 rows, each closed by a zero byte. The parts may
// lie in any order; the file ends where the part that reaches furthest ends (with the
// silence Scream Tracker pads a last sample with to a paragraph).
//
// The tag lies 44 bytes into the file: its row says signatureat=44, so that the walk starts
// at the file's first byte.
#include <algorithm>
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kHeaderLength = 96;
constexpr std::uint32_t kMaxOrders = 256;
constexpr std::uint32_t kMaxInstruments = 255;
constexpr std::uint32_t kMaxPatterns = 256;
constexpr std::uint64_t kInstrumentLength = 80;
constexpr std::uint32_t kRows = 64;
constexpr std::uint8_t kDefaultPanning = 252;

enum : std::uint8_t {
    kSampleStereo = 0x2,
    kSample16Bit = 0x4,
    kCellNote = 0x20,
    kCellVolume = 0x40,
    kCellCommand = 0x80,
};

// A pattern at offset: its 16-bit length, then the packed rows. The length counts itself
// for some writers and not for others, so the rows are unpacked to find where they end.
// Some writers leave out the empty rows at a pattern's end: fewer than 64 rows are taken
// when they end exactly where the length says, counting itself or not. Others cut the
// last bytes of the rows.
Part PatternEnd(WalkReader& reader, std::uint64_t offset, std::uint64_t& end) {
    std::uint32_t length = 0;
    if (!reader.U16Le(offset, length)) return Part::RanOut;
    std::uint64_t at = offset + 2;
    const std::uint64_t limit = at + length;  // no reading on past what the length allows
    std::uint64_t shortEnd = 0;               // where the rows met the length, if they did
    for (std::uint32_t row = 0; row < kRows;) {
        if (at >= limit) {
            // Rows that run on to the length's end with most of them there: a writer that
            // cut the pattern's last bytes (players read such rows as far as they go).
            if (shortEnd == 0 && row < kRows / 2) return Part::DoesNotHold;
            end = shortEnd != 0 ? shortEnd : limit;
            return Part::Holds;
        }
        std::uint8_t cell = 0;
        if (!reader.Byte(at, cell)) {
            if (shortEnd == 0 || at != shortEnd || reader.Stopped()) return Part::RanOut;
            end = shortEnd;  // the source ends where the rows met the length
            return Part::Holds;
        }
        ++at;
        if (cell == 0) {
            ++row;
            // The first fit is taken: zeros after a file are row ends too.
            if (shortEnd == 0 && (at == offset + length || at == limit)) shortEnd = at;
            continue;
        }
        if ((cell & kCellNote) != 0) at += 2;
        if ((cell & kCellVolume) != 0) at += 1;
        if ((cell & kCellCommand) != 0) at += 2;
    }
    if (at > limit) return Part::DoesNotHold;
    end = at;
    return Part::Holds;
}

Part InstrumentEnd(WalkReader& reader, std::uint64_t offset, std::uint64_t& end) {
    std::uint8_t s[kInstrumentLength];
    if (!reader.Read(offset, s, sizeof s)) return Part::RanOut;
    end = offset + kInstrumentLength;
    const std::uint8_t type = s[0];
    if (type > 7) return Part::DoesNotHold;
    if (type != 1) return Part::Holds;  // empty, or an AdLib instrument: no sample data
    if (std::memcmp(s + 76, "SCRS", 4) != 0 || s[28] > 64 || s[30] > 1) return Part::DoesNotHold;
    const std::uint64_t data = ((std::uint64_t{s[13]} << 16) | LoadLe16(s + 14)) * 16;
    const std::uint64_t length = LoadLe32(s + 16);
    if (length == 0) return Part::Holds;
    if (length > (1u << 28) || data < kHeaderLength) return Part::DoesNotHold;
    const std::uint64_t bytes =
        length * ((s[31] & kSample16Bit) != 0 ? 2 : 1) * ((s[31] & kSampleStereo) != 0 ? 2 : 1);
    if (data + bytes > end) end = data + bytes;
    return Part::Holds;
}

}  // namespace

WalkResult WalkS3m(WalkReader& reader) {
    std::uint8_t h[kHeaderLength];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    if (std::memcmp(h + 44, "SCRM", 4) != 0 || h[28] != 0x1A || h[29] != 0x10) {
        return WalkDoesNotHold();
    }
    const std::uint32_t orders = LoadLe16(h + 32);
    const std::uint32_t instruments = LoadLe16(h + 34);
    const std::uint32_t patterns = LoadLe16(h + 36);
    const std::uint32_t sampleFormat = LoadLe16(h + 42);
    if (orders > kMaxOrders || instruments > kMaxInstruments || patterns > kMaxPatterns ||
        (sampleFormat != 1 && sampleFormat != 2) || h[48] > 64) {
        return WalkDoesNotHold();
    }
    const std::uint64_t pointers = kHeaderLength + orders;
    std::uint64_t end = pointers + 2 * (std::uint64_t{instruments} + patterns);
    if (h[53] == kDefaultPanning) end += 32;

    bool sampleLast = false;  // whether sample data ends the file
    for (std::uint64_t k = 0; k < std::uint64_t{instruments} + patterns; ++k) {
        std::uint32_t paragraph = 0;
        if (!reader.U16Le(pointers + 2 * k, paragraph)) return reader.RanOut();
        const bool pattern = k >= instruments;
        if (paragraph == 0) continue;  // a pattern or instrument left out
        const std::uint64_t offset = std::uint64_t{paragraph} * 16;
        if (offset < pointers) return WalkDoesNotHold();
        std::uint64_t partEnd = 0;
        const Part part =
            pattern ? PatternEnd(reader, offset, partEnd) : InstrumentEnd(reader, offset, partEnd);
        if (part != Part::Holds) return PartFailed(reader, part);
        if (partEnd > end) {
            end = partEnd;
            sampleLast = !pattern;
        }
    }
    // Scream Tracker pads the last sample to a paragraph with silence (80 in unsigned
    // samples); a container's zeros after the file are not taken.
    const std::uint64_t paragraphEnd = (end + 15) / 16 * 16;
    std::uint8_t pad[16];
    if (sampleLast && paragraphEnd != end && paragraphEnd <= reader.Available() &&
        reader.Read(end, pad, static_cast<std::size_t>(paragraphEnd - end)) &&
        std::all_of(pad, pad + (paragraphEnd - end), [](std::uint8_t b) { return b == 0x80; })) {
        end = paragraphEnd;
    }
    if (reader.Stopped()) return WalkDoesNotHold();
    return reader.EndsAt(end);
}

}  // namespace vantrelo
