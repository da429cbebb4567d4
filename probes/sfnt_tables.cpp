/*
 * Checks a font's table directory and measures how far its tables reach, reading nothing of the
 * tables themselves but one magic number. WalkSfntDirectory tests the header fields first, then
 * goes through the records, raising end and clearing aligned as it goes, and last follows the head
 * offset to its magic. Both outputs only accumulate, so the caller must set them beforehand, and
 * they may have changed even when the result is not Holds. PaddedFontEnd takes the resulting pair.
 */
#include "probes/sfnt_tables.h"

#include <algorithm>

#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxTables = 255;
constexpr std::uint32_t kHeadMagic = 0x5F0F3CF5;
constexpr std::uint64_t kMaxTable = std::uint64_t{1} << 32;

bool KnownVersion(std::uint32_t version) {
    return version == 0x00010000 || version == 0x4F54544F /* OTTO */ ||
           version == 0x74727565 /* true */;
}

bool PrintableTag(const std::uint8_t* tag) {
    for (int k = 0; k < 4; ++k) {
        if (tag[k] < 0x20 || tag[k] > 0x7E) return false;
    }
    return true;
}

}  // namespace

Part WalkSfntDirectory(WalkReader& reader, std::uint64_t at, std::uint64_t& end, bool& aligned) {
    std::uint8_t h[12];
    if (!reader.Read(at, h, sizeof h)) return Part::RanOut;
    const std::uint32_t tables = LoadBe16(h + 4);
    if (!KnownVersion(LoadBe32(h)) || tables == 0 || tables > kMaxTables) return Part::DoesNotHold;
    std::uint32_t power = 1;
    std::uint32_t log = 0;
    while (power * 2 <= tables) {
        power *= 2;
        ++log;
    }
    // For 10 tables the loop leaves power 8 and log 3, so the three fields must read 128, 3 and
    // 32.
    if (LoadBe16(h + 6) != 16 * power || LoadBe16(h + 8) != log ||
        LoadBe16(h + 10) != 16 * tables - 16 * power) {
        return Part::DoesNotHold;
    }
    const std::uint64_t directoryEnd = at + 12 + 16 * std::uint64_t{tables};
    end = std::max(end, directoryEnd);
    std::uint64_t head = 0;
    for (std::uint32_t k = 0; k < tables; ++k) {
        std::uint8_t t[16];
        if (!reader.Read(at + 12 + 16 * k, t, sizeof t)) return Part::RanOut;
        const std::uint64_t offset = LoadBe32(t + 8);
        const std::uint64_t length = LoadBe32(t + 12);
        // Offsets count from the file's start, which is the hit: a collection's fonts too.
        // They should be four-byte aligned, but a real collection (WenQuanYi Micro Hei) is not.
        if (!PrintableTag(t) || offset < 12 || length >= kMaxTable) {
            return Part::DoesNotHold;
        }
        if (offset % 4 != 0) aligned = false;
        // The 54-byte minimum keeps the magic at byte 12 inside the table. Offsets below 12 were
        // refused above, so a head of 0 can mean that none was found.
        if ((LoadBe32(t) == 0x68656164 /* head */ || LoadBe32(t) == 0x62686564 /* bhed */) &&
            length >= 54) {
            head = offset;
        }
        end = std::max(end, offset + length);
    }
    if (head == 0) return Part::DoesNotHold;
    std::uint32_t magic = 0;
    if (!reader.U32Be(head + 12, magic)) return Part::RanOut;
    return magic == kHeadMagic ? Part::Holds : Part::DoesNotHold;
}

std::uint64_t PaddedFontEnd(WalkReader& reader, std::uint64_t end, bool aligned) {
    // An end of 1001 gives 1004, taken only if the bytes between are zeros; 1004 stays as it is.
    const std::uint64_t padded = (end + 3) / 4 * 4;
    return aligned && padded != end && reader.AllZeros(end, padded) ? padded : end;
}

}  // namespace vantrelo
