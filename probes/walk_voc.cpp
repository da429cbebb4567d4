// Creative Voice: the header (its check word must match its version), then blocks of a
// type byte and a 24-bit length, up to the terminator block (type 0). One writer states its
// type 9 block's length 8 bytes short, so at the first type 9 block both lengths are walked
// on, and the one whose walk holds is taken. When both hold, a file whose header version (1.10)
// predates type 9 blocks can only be that writer's, and gets the corrected length.
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kShortBy = 8;
constexpr std::uint32_t kTypeNineVersion = 0x0114;
constexpr std::uint32_t kLastType = 9;

// The least length each block type's fields take.
std::uint32_t LeastLength(std::uint32_t type) {
    switch (type) {
        case 1:
            return 2;  // rate, codec, samples
        case 3:
            return 3;  // silence: length, rate
        case 4:
            return 2;  // marker
        case 6:
            return 2;  // repeat count
        case 8:
            return 4;  // extended: rate, codec, channels
        case 9:
            return 12;  // rate, bits, channels, codec, reserved, samples
        default:
            return 0;
    }
}

// The rank of an outcome: a walk that ends at its terminator beats one cut at the end of the
// source, which beats one that breaks.
int Rank(const WalkResult& result) {
    switch (result.status) {
        case WalkStatus::Holds:
            return 2;
        case WalkStatus::CutAtEnd:
            return 1;
        default:
            return 0;
    }
}

// The blocks from distance at to the terminator. correct: whether the first type 9 block
// may take the corrected length; version decides between two walks that both hold.
WalkResult Blocks(WalkReader& reader, std::uint64_t at, bool correct, std::uint32_t version) {
    for (;;) {
        std::uint8_t type = 0;
        if (!reader.Byte(at, type)) return reader.RanOut();
        if (type == 0) return reader.EndsAt(at + 1);
        std::uint8_t bytes[3];
        if (type > kLastType) return WalkDoesNotHold();
        if (!reader.Read(at + 1, bytes, 3)) return reader.RanOut();
        const std::uint32_t length =
            bytes[0] | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16);
        if (length < LeastLength(type) || (type == 7 && length != 0)) return WalkDoesNotHold();
        const std::uint64_t next = at + 4 + length;
        if (type == 9 && correct) {
            WalkResult stated = Blocks(reader, next, false, version);
            if (reader.Stopped()) return WalkDoesNotHold();
            WalkResult corrected = Blocks(reader, next + kShortBy, false, version);
            if (reader.Stopped()) return WalkDoesNotHold();
            if (Rank(corrected) > Rank(stated)) return corrected;
            if (Rank(corrected) == 2 && Rank(stated) == 2 && version < kTypeNineVersion) {
                return corrected;
            }
            return stated;
        }
        at = next;
    }
}

}  // namespace

WalkResult WalkVoc(WalkReader& reader) {
    static const char kMagic[] = "Creative Voice File\x1A";
    std::uint8_t magic[20];
    std::uint32_t headerSize = 0, version = 0, check = 0;
    if (!reader.Read(0, magic, sizeof magic) || !reader.U16Le(20, headerSize) ||
        !reader.U16Le(22, version) || !reader.U16Le(24, check)) {
        return WalkDoesNotHold();
    }
    for (std::size_t k = 0; k < sizeof magic; ++k) {
        if (magic[k] != static_cast<std::uint8_t>(kMagic[k])) return WalkDoesNotHold();
    }
    if (headerSize < 26 || check != ((~version + 0x1234u) & 0xFFFFu)) return WalkDoesNotHold();
    return Blocks(reader, headerSize, true, version);
}

}  // namespace vantrelo
