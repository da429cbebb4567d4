// Windows shell link (lnk): the 76-byte header (its size, the shell link class id, a show
// command of the three defined, the reserved fields zero), then what its flags say follows,
// in order: the target's ID list (items that end with a zero item exactly where the list's
// size says), the link information (a size and a header size of the two forms), the string
// data (name, relative path, working directory, arguments, icon location, each counted in
// characters of one or two bytes), and the extra data blocks, each a size and a signature of
// the defined ones, to the terminal block, whose four zero bytes end the file.
//
// Left out: the link information's inner fields and the blocks' contents are taken on their
// sizes' word.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint8_t kHeaderStart[20] = {0x4C, 0x00, 0x00, 0x00, 0x01, 0x14, 0x02,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint32_t kHasIdList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;
// HasName, HasRelativePath, HasWorkingDir, HasArguments, HasIconLocation.
constexpr std::uint32_t kStrings[5] = {0x04, 0x08, 0x10, 0x20, 0x40};
constexpr std::uint32_t kMaxItems = 1024;
constexpr std::uint32_t kMaxBlocks = 64;
constexpr std::uint32_t kMaxBlock = 1u << 20;

}  // namespace

WalkResult WalkLnk(WalkReader& reader) {
    std::uint8_t h[76];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    for (int k = 0; k < 20; ++k) {
        if (h[k] != kHeaderStart[k]) return WalkDoesNotHold();
    }
    const std::uint32_t flags = LoadLe32(h + 20);
    const std::uint32_t show = LoadLe32(h + 60);
    if ((show != 1 && show != 3 && show != 7) || LoadLe16(h + 66) != 0 || LoadLe32(h + 68) != 0 ||
        LoadLe32(h + 72) != 0 || flags >= (1u << 27)) {
        return WalkDoesNotHold();
    }
    std::uint64_t at = 76;
    if ((flags & kHasIdList) != 0) {
        std::uint32_t listSize = 0;
        if (!reader.U16Le(at, listSize)) return reader.RanOut();
        const std::uint64_t listEnd = at + 2 + listSize;
        at += 2;
        for (std::uint32_t k = 0;; ++k) {
            std::uint32_t item = 0;
            if (k == kMaxItems || at + 2 > listEnd) return WalkDoesNotHold();
            if (!reader.U16Le(at, item)) return reader.RanOut();
            if (item == 0) {
                at += 2;
                break;
            }
            if (item < 3) return WalkDoesNotHold();
            at += item;
        }
        if (at != listEnd) return WalkDoesNotHold();
    }
    if ((flags & kHasLinkInfo) != 0 && (flags & kForceNoLinkInfo) == 0) {
        std::uint8_t i[8];
        if (!reader.Read(at, i, sizeof i)) return reader.RanOut();
        const std::uint32_t size = LoadLe32(i);
        const std::uint32_t headerSize = LoadLe32(i + 4);
        if ((headerSize != 0x1C && headerSize < 0x24) || headerSize > size || size > 0x10000) {
            return WalkDoesNotHold();
        }
        at += size;
    }
    const std::uint64_t unit = (flags & kIsUnicode) != 0 ? 2 : 1;
    for (const std::uint32_t flag : kStrings) {
        if ((flags & flag) == 0) continue;
        std::uint32_t count = 0;
        if (!reader.U16Le(at, count)) return reader.RanOut();
        at += 2 + unit * count;
    }
    for (std::uint32_t k = 0;; ++k) {
        std::uint8_t b[8];
        if (k == kMaxBlocks) return WalkDoesNotHold();
        std::uint32_t size = 0;
        if (!reader.U32Le(at, size)) return reader.RanOut();
        if (size < 4) return size == 0 ? reader.EndsAt(at + 4) : WalkDoesNotHold();
        if (!reader.Read(at, b, sizeof b)) return reader.RanOut();
        const std::uint32_t signature = LoadLe32(b + 4);
        if (size < 8 || size > kMaxBlock || signature < 0xA0000001u || signature > 0xA000000Cu) {
            return WalkDoesNotHold();
        }
        at += size;
    }
}

}  // namespace vantrelo
