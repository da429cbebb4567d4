// 7z archive: the 32-byte signature header (the signature, major version 0, and the CRC of
// its last 20 bytes), whose next-header offset and size give the archive's end, since the
// header that lists the archive is written last. The next header must start with its
// property identifier, a plain header (01) or an encoded one (17).
#include <cstring>

#include "probes/crc32.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::uint64_t kSignatureHeader = 32;
constexpr std::uint64_t kMaxNextHeader = 1u << 30;

}  // namespace

WalkResult Walk7z(WalkReader& reader) {
    std::uint8_t h[kSignatureHeader];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    if (std::memcmp(h, kSignature, sizeof kSignature) != 0 || h[6] != 0 || h[7] > 4) {
        return WalkDoesNotHold();
    }
    if (Crc32(h + 12, 20) != LoadLe32(h + 8)) return WalkDoesNotHold();
    const std::uint64_t offset = LoadLe64(h + 12);
    const std::uint64_t size = LoadLe64(h + 20);
    if (size == 0 || size > kMaxNextHeader || offset > (std::uint64_t{1} << 48)) {
        return WalkDoesNotHold();
    }
    const std::uint64_t next = kSignatureHeader + offset;
    std::uint8_t id = 0;
    if (!reader.Byte(next, id)) return reader.RanOut();
    if (id != 0x01 && id != 0x17) return WalkDoesNotHold();
    return reader.EndsAt(next + size);
}

}  // namespace vantrelo
