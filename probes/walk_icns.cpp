// Apple icon image (icns): the header ("icns" and the file's length, big-endian), whose
// length is the file's, checked against what the file holds: its elements one after the
// other, the first of a type the format defines and each a printable four-character type
// and a length of at least its own eight bytes and at most 32 MiB, ending exactly at the
// file's length (at most 256 MiB). "icns" in a program's text is followed by no element.
//
// Left out: the elements' images are not decoded; a file whose first element is of a type
// newer than those below gives no file.
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMaxElements = 4096;
constexpr std::uint64_t kMaxElement = 32u << 20;
constexpr std::uint64_t kMaxLength = 256u << 20;

// The element types of the format: icons of every size and depth, their masks, the table
// of contents, the version and the name.
constexpr char kTypes[][5] = {
    "ICON", "ICN#", "icm#", "icm4", "icm8", "ics#", "ics4", "ics8", "is32", "s8mk", "icl4",
    "icl8", "il32", "l8mk", "ich#", "ich4", "ich8", "ih32", "h8mk", "it32", "t8mk", "icp4",
    "icp5", "icp6", "ic04", "ic05", "ic07", "ic08", "ic09", "ic10", "ic11", "ic12", "ic13",
    "ic14", "icsb", "icsB", "sb24", "SB24", "TOC ", "icnV", "name", "info", "slct"};

bool KnownType(const std::uint8_t* type) {
    for (const char* known : kTypes) {
        if (std::memcmp(type, known, 4) == 0) return true;
    }
    return false;
}

}  // namespace

WalkResult WalkIcns(WalkReader& reader) {
    std::uint8_t h[8];
    if (!reader.Read(0, h, sizeof h) || LoadBe32(h) != 0x69636E73 /* icns */) {
        return WalkDoesNotHold();
    }
    const std::uint64_t length = LoadBe32(h + 4);
    if (length < 16 || length > kMaxLength) return WalkDoesNotHold();
    std::uint64_t at = 8;
    for (std::uint32_t k = 0; at < length; ++k) {
        std::uint8_t e[8];
        if (k == kMaxElements || at + 8 > length) return WalkDoesNotHold();
        if (!reader.Read(at, e, sizeof e)) return k == 0 ? WalkDoesNotHold() : reader.RanOut();
        if (k == 0 && !KnownType(e)) return WalkDoesNotHold();
        for (int c = 0; c < 4; ++c) {
            if (e[c] < 0x20 || e[c] > 0x7E) return WalkDoesNotHold();
        }
        const std::uint64_t size = LoadBe32(e + 4);
        if (size < 8 || size > length - at || size > kMaxElement) return WalkDoesNotHold();
        at += size;
    }
    return reader.EndsAt(length);
}

}  // namespace vantrelo
