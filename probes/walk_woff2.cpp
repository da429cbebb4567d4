// WOFF2 font (woff2): the 48-byte header ("wOF2", a TrueType, CFF or collection flavour,
// the reserved field zero), whose length field is the file's length, checked against what
// the file holds: a table directory of 1 to 255 entries, each a known tag or a printable one
// of its own and lengths in well-formed base-128 numbers, then the compressed tables, the
// metadata and the private block, all inside the length.
//
// Left out: the compressed tables are not decompressed, so damage inside them is not seen;
// a collection's directory of fonts is taken on the header's word.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kHeader = 48;
constexpr std::uint32_t kMaxTables = 255;
constexpr std::uint32_t kGlyf = 10;
constexpr std::uint32_t kLoca = 11;
constexpr std::uint32_t kHmtx = 3;

bool KnownFlavour(std::uint32_t flavour) {
    return flavour == 0x00010000 || flavour == 0x4F54544F /* OTTO */ ||
           flavour == 0x74727565 /* true */ || flavour == 0x74746366 /* ttcf */;
}

// A UIntBase128 at distance at: at most five bytes, no leading zeros, 32 bits.
Part Base128(WalkReader& reader, std::uint64_t& at, std::uint32_t& value) {
    std::uint64_t accumulated = 0;
    for (int k = 0; k < 5; ++k) {
        std::uint8_t byte = 0;
        if (!reader.Byte(at++, byte)) return Part::RanOut;
        if (k == 0 && byte == 0x80) return Part::DoesNotHold;
        accumulated = (accumulated << 7) | (byte & 0x7F);
        if (accumulated > 0xFFFFFFFFu) return Part::DoesNotHold;
        if ((byte & 0x80) == 0) {
            value = static_cast<std::uint32_t>(accumulated);
            return Part::Holds;
        }
    }
    return Part::DoesNotHold;
}

}  // namespace

WalkResult WalkWoff2(WalkReader& reader) {
    std::uint8_t h[kHeader];
    if (!reader.Read(0, h, sizeof h) || LoadBe32(h) != 0x774F4632 /* wOF2 */) {
        return WalkDoesNotHold();
    }
    const std::uint64_t length = LoadBe32(h + 8);
    const std::uint32_t tables = LoadBe16(h + 12);
    const std::uint64_t compressed = LoadBe32(h + 20);
    if (!KnownFlavour(LoadBe32(h + 4)) || LoadBe16(h + 14) != 0 || tables == 0 ||
        tables > kMaxTables || length < kHeader + compressed || compressed == 0) {
        return WalkDoesNotHold();
    }
    std::uint64_t at = kHeader;
    for (std::uint32_t k = 0; k < tables; ++k) {
        std::uint8_t flags = 0;
        if (!reader.Byte(at++, flags)) return reader.RanOut();
        const std::uint32_t tag = flags & 0x3F;
        const std::uint32_t transform = flags >> 6;
        if (tag == 63) {
            std::uint8_t own[4];
            if (!reader.Read(at, own, sizeof own)) return reader.RanOut();
            for (const std::uint8_t c : own) {
                if (c < 0x20 || c > 0x7E) return WalkDoesNotHold();
            }
            at += 4;
        }
        std::uint32_t value = 0;
        Part part = Base128(reader, at, value);
        if (part != Part::Holds) return PartFailed(reader, part);
        // glyf and loca are transformed at version 0, the others at versions 1 to 3.
        const bool transformed = (tag == kGlyf || tag == kLoca) ? transform == 0 : transform != 0;
        if ((transformed && tag != kHmtx && tag != kGlyf && tag != kLoca) ||
            ((tag == kGlyf || tag == kLoca) && transform != 0 && transform != 3) ||
            (tag == kHmtx && transform > 1)) {
            return WalkDoesNotHold();
        }
        if (transformed) {
            part = Base128(reader, at, value);
            if (part != Part::Holds) return PartFailed(reader, part);
        }
    }
    if (at + compressed > length) return WalkDoesNotHold();
    const std::uint64_t meta = LoadBe32(h + 28);
    const std::uint64_t metaLength = LoadBe32(h + 32);
    const std::uint64_t priv = LoadBe32(h + 40);
    const std::uint64_t privLength = LoadBe32(h + 44);
    if ((meta != 0 && (meta < at + compressed || meta + metaLength > length)) ||
        (priv != 0 && (priv < at + compressed || priv + privLength > length))) {
        return WalkDoesNotHold();
    }
    WalkResult result = reader.EndsAt(length);
    result.extension = "woff2";
    return result;
}

}  // namespace vantrelo
