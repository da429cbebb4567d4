// WOFF font (woff): the 44-byte header ("wOFF", a TrueType, CFF or collection flavour, the
// reserved field zero), whose length field is the file's length, checked against what the
// file holds: a table directory of 1 to 255 entries with printable tags, each table's
// compressed bytes four-byte aligned after the directory and inside the length, and no
// larger than the table they expand to; the metadata and private blocks inside it too.
//
// Left out: nothing the header does not count is part of the file.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kHeader = 44;
constexpr std::uint32_t kEntry = 20;
constexpr std::uint32_t kMaxTables = 255;

bool KnownFlavour(std::uint32_t flavour) {
    return flavour == 0x00010000 || flavour == 0x4F54544F /* OTTO */ ||
           flavour == 0x74727565 /* true */ || flavour == 0x74746366 /* ttcf */;
}

// A block of size bytes at offset lies inside a file of length bytes (none when both are 0).
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t from, std::uint64_t length) {
    if (offset == 0 && size == 0) return true;
    return offset >= from && offset <= length && size <= length - offset;
}

}  // namespace

WalkResult WalkWoff(WalkReader& reader) {
    std::uint8_t h[kHeader];
    if (!reader.Read(0, h, sizeof h) || LoadBe32(h) != 0x774F4646 /* wOFF */) {
        return WalkDoesNotHold();
    }
    const std::uint64_t length = LoadBe32(h + 8);
    const std::uint32_t tables = LoadBe16(h + 12);
    const std::uint64_t directoryEnd = kHeader + std::uint64_t{kEntry} * tables;
    if (!KnownFlavour(LoadBe32(h + 4)) || LoadBe16(h + 14) != 0 || tables == 0 ||
        tables > kMaxTables || length < directoryEnd ||
        LoadBe32(h + 16) < 12 + 16 * std::uint64_t{tables} ||
        !Inside(LoadBe32(h + 24), LoadBe32(h + 28), directoryEnd, length) ||
        !Inside(LoadBe32(h + 36), LoadBe32(h + 40), directoryEnd, length)) {
        return WalkDoesNotHold();
    }
    for (std::uint32_t k = 0; k < tables; ++k) {
        std::uint8_t t[kEntry];
        if (!reader.Read(kHeader + std::uint64_t{kEntry} * k, t, sizeof t)) return reader.RanOut();
        const std::uint64_t offset = LoadBe32(t + 4);
        const std::uint64_t compressed = LoadBe32(t + 8);
        for (int c = 0; c < 4; ++c) {
            if (t[c] < 0x20 || t[c] > 0x7E) return WalkDoesNotHold();
        }
        if (offset % 4 != 0 || compressed == 0 || compressed > LoadBe32(t + 12) ||
            !Inside(offset, compressed, directoryEnd, length)) {
            return WalkDoesNotHold();
        }
    }
    WalkResult result = reader.EndsAt(length);
    result.extension = "woff";
    return result;
}

}  // namespace vantrelo
