// Compiled HTML Help (chm): the ITSF header (version 2 or 3, its own length, the two class
// ids of the format), its header section table (the file-size section right after the
// header, and the directory, an "ITSP" header, right after that), and the file's end: the
// file size the first section records, which must lie past the directory and, in version 3,
// past the content's start.
//
// Left out: the directory's chunks and the content's sections are not walked; the recorded
// size is the file's.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

// {7C01FD10-7BAA-11D0-9E0C-00A0C922E6EC} and {7C01FD11-...}: all but the first byte.
constexpr std::uint8_t kClassTail[15] = {0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11, 0x9E,
                                         0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
constexpr std::uint64_t kMaxFile = std::uint64_t{1} << 36;

bool ClassOfTheFormat(const std::uint8_t* id) {
    if (id[0] != 0x10 && id[0] != 0x11) return false;
    for (int k = 0; k < 15; ++k) {
        if (id[1 + k] != kClassTail[k]) return false;
    }
    return true;
}

}  // namespace

WalkResult WalkChm(WalkReader& reader) {
    std::uint8_t h[0x60];
    if (!reader.Read(0, h, 0x58) || LoadLe32(h) != 0x46535449 /* ITSF */) {
        return WalkDoesNotHold();
    }
    const std::uint32_t version = LoadLe32(h + 4);
    const std::uint64_t headerLength = LoadLe32(h + 8);
    if (!((version == 3 && headerLength == 0x60) || (version == 2 && headerLength == 0x58)) ||
        !ClassOfTheFormat(h + 0x18) || !ClassOfTheFormat(h + 0x28)) {
        return WalkDoesNotHold();
    }
    if (version == 3 && !reader.Read(0, h, 0x60)) return WalkDoesNotHold();
    const std::uint64_t sizeSection = LoadLe64(h + 0x38);
    const std::uint64_t sizeSectionLength = LoadLe64(h + 0x40);
    const std::uint64_t directory = LoadLe64(h + 0x48);
    const std::uint64_t directoryLength = LoadLe64(h + 0x50);
    if (sizeSection != headerLength || sizeSectionLength < 0x18 || sizeSectionLength > 0x1000 ||
        directory != sizeSection + sizeSectionLength || directoryLength < 0x54 ||
        directoryLength > kMaxFile) {
        return WalkDoesNotHold();
    }
    std::uint8_t s[0x18];
    if (!reader.Read(sizeSection, s, sizeof s)) return reader.RanOut();
    std::uint32_t itsp = 0;
    if (!reader.U32Le(directory, itsp)) return reader.RanOut();
    const std::uint64_t size = LoadLe64(s + 8);
    std::uint64_t least = directory + directoryLength;
    if (version == 3) {
        const std::uint64_t content = LoadLe64(h + 0x58);
        if (content < least) return WalkDoesNotHold();
        least = content;
    }
    if (LoadLe32(s) != 0x01FE || itsp != 0x50535449 /* ITSP */ || size < least || size > kMaxFile) {
        return WalkDoesNotHold();
    }
    return reader.EndsAt(size);
}

}  // namespace vantrelo
