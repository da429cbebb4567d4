// MPEG program streams (mpg, vob; MPEG-1 and MPEG-2 system streams): packs, each a pack
// header (00 00 01 BA, 12 bytes in MPEG-1, 14 and its stuffing in MPEG-2, with their marker
// bits and a mux rate), then system headers and PES packets (00 00 01 BB and BC to FF, each
// with its 16-bit length), to the end code 00 00 01 B9, or else to the end of the last
// element that holds: the file ends before the first bytes that are no start code of the
// stream, or at the first pack whose clock reference goes back (another stream's, laid
// right after it). A stream must hold a PES packet of a program's streams (audio, video or
// a private stream) that another start code follows.
//
// Left out: bytes between packs (zeros some writers leave are taken for the end), and
// elementary streams without packs (an MPEG video stream alone, 00 00 01 B3).
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

constexpr std::uint8_t kPack = 0xBA;
constexpr std::uint8_t kEnd = 0xB9;

// The length of the pack header at distance at (its stuffing included), 0 when its marker
// bits or its mux rate do not hold, or the source ends inside it; and its system clock
// reference (the 33-bit base).
std::uint64_t PackLength(WalkReader& reader, std::uint64_t at, std::uint64_t& clock) {
    std::uint8_t h[14];
    if (!reader.Read(at, h, 12)) return 0;
    // The clock's bits 32..30, 29..15 and 14..0, each run followed by a marker bit.
    const auto bits = [&](unsigned high) {
        return (static_cast<std::uint64_t>((h[4] >> high) & 0x07) << 30) |
               (static_cast<std::uint64_t>(h[5]) << 22) |
               (static_cast<std::uint64_t>(h[6] >> 1) << 15) |
               (static_cast<std::uint64_t>(h[7]) << 7) | (h[8] >> 1);
    };
    if ((h[4] & 0xF0) == 0x20) {  // MPEG-1
        const std::uint32_t rate = ((h[9] & 0x7Fu) << 15) | (h[10] << 7) | (h[11] >> 1);
        const bool markers = (h[4] & 0x01) && (h[6] & 0x01) && (h[8] & 0x01) && (h[9] & 0x80) &&
                             (h[11] & 0x01);
        clock = bits(1);
        return markers && rate != 0 ? 12 : 0;
    }
    if ((h[4] & 0xC4) != 0x44 || !reader.Read(at + 12, h + 12, 2)) return 0;  // MPEG-2
    const std::uint32_t rate = (h[10] << 14) | (h[11] << 6) | (h[12] >> 2);
    const bool markers = (h[6] & 0x04) && (h[8] & 0x04) && (h[9] & 0x01) && (h[12] & 0x03) == 3;
    clock = (static_cast<std::uint64_t>((h[4] >> 3) & 0x07) << 30) |
            (static_cast<std::uint64_t>(h[4] & 0x03) << 28) |
            (static_cast<std::uint64_t>(h[5]) << 20) |
            (static_cast<std::uint64_t>((h[6] >> 3) & 0x1F) << 15) |
            (static_cast<std::uint64_t>(h[6] & 0x03) << 13) |
            (static_cast<std::uint64_t>(h[7]) << 5) | (h[8] >> 3);
    return markers && rate != 0 ? 14u + (h[13] & 0x07u) : 0;
}

bool IsProgramStream(std::uint8_t id) {
    return id == 0xBD || id == 0xBF || (id >= 0xC0 && id <= 0xEF);
}

}  // namespace

WalkResult WalkMpegPs(WalkReader& reader) {
    std::uint64_t clock = 0;
    std::uint64_t at = PackLength(reader, 0, clock);
    if (at == 0) return WalkDoesNotHold();
    // Whether a PES packet of a program's streams was followed by a start code (or by the
    // end of the source): one packet's length alone proves nothing.
    bool program = false;
    bool afterProgram = false;
    for (;;) {
        std::uint8_t h[6];
        if (at == reader.Available()) {
            program = program || afterProgram;
            break;
        }
        if (!reader.Read(at, h, 4)) {
            if (reader.Stopped() || !program) return WalkDoesNotHold();
            return reader.RanOut();
        }
        if (h[0] != 0 || h[1] != 0 || h[2] != 1 || h[3] < kEnd) break;
        program = program || afterProgram;
        afterProgram = false;
        if (h[3] == kEnd) {
            at += 4;
            break;
        }
        if (h[3] == kPack) {
            std::uint64_t packClock = 0;
            const std::uint64_t length = PackLength(reader, at, packClock);
            if (length == 0) {
                if (reader.Stopped()) return WalkDoesNotHold();
                if (program && reader.Available() - at < 14) return reader.RanOut();
                break;
            }
            // A clock that goes back is another stream's (files laid back to back).
            if (packClock < clock) break;
            clock = packClock;
            at += length;
            continue;
        }
        if (!reader.Read(at + 4, h + 4, 2)) {
            if (reader.Stopped() || !program) return WalkDoesNotHold();
            return reader.RanOut();
        }
        const std::uint64_t end = at + 6 + ((static_cast<std::uint64_t>(h[4]) << 8) | h[5]);
        if (end > reader.Available()) return program ? reader.RanOut() : WalkDoesNotHold();
        afterProgram = IsProgramStream(h[3]);
        at = end;
    }
    if (reader.Stopped() || !program) return WalkDoesNotHold();
    WalkResult result = WalkHolds(at);
    result.extension = "mpg";
    return result;
}

}  // namespace vantrelo
