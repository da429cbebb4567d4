// xz: every stream of the file, with the padding the format allows between them (zeros, a
// multiple of four bytes), each decoded whole by liblzma, which checks its blocks' checks,
// its index and its footer. And the older .lzma format: one stream, its header's dictionary
// size and length as the tools write them, decoded to its end marker or its stated length.
#include <cstring>

#include "probes/crc32.h"
#include "probes/decode_walk.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

// Stream padding looked through between two streams; more is no file's.
constexpr std::uint64_t kMostPadding = 65536;

bool XzHeadHere(WalkReader& reader, std::uint64_t at) {
    static const std::uint8_t kMagic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
    std::uint8_t h[12];
    if (!reader.Read(at, h, sizeof h) || std::memcmp(h, kMagic, 6) != 0) return false;
    // The stream flags: a check type the format defines, and their CRC-32.
    const unsigned check = h[7];
    return h[6] == 0 && (check == 0 || check == 1 || check == 4 || check == 10) &&
           Crc32(h + 6, 2) == LoadLe32(h + 8);
}

bool XzHead(WalkReader& reader, std::uint64_t at, std::uint64_t& skip) {
    skip = 0;
    if (XzHeadHere(reader, at)) return true;
    std::uint8_t zeros[4];
    while (skip < kMostPadding && reader.Read(at + skip, zeros, 4) && LoadLe32(zeros) == 0) {
        skip += 4;
        if (XzHeadHere(reader, at + skip)) return true;
    }
    return false;
}

bool LzmaHead(WalkReader& reader, std::uint64_t at, std::uint64_t& skip) {
    skip = 0;
    std::uint8_t h[14];
    if (!reader.Read(at, h, sizeof h) || h[0] >= 9 * 5 * 5) return false;
    // A dictionary of 2^n or 2^n + 2^(n-1) bytes, as the encoders choose it.
    const std::uint32_t dictionary = LoadLe32(h + 1);
    std::uint32_t top = dictionary;
    while ((top & (top - 1)) != 0) top &= top - 1;
    if (dictionary < 4096 || (dictionary != top && dictionary != top + top / 2)) return false;
    // The length: unknown (all ones), or one below 256 GiB; then the range coder's first
    // byte, always 0.
    const std::uint64_t length = LoadLe64(h + 5);
    // An empty one (a stated length of 0) is in real data by chance and holds nothing.
    return (length == ~std::uint64_t{0} || (length > 0 && length < (1ull << 38))) && h[13] == 0;
}

}  // namespace

WalkResult WalkXz(WalkReader& reader) {
    return WalkStreams(reader, Codec::Xz, XzHead, true);
}

WalkResult WalkLzma(WalkReader& reader) {
    const WalkResult result = WalkStreams(reader, Codec::Lzma, LzmaHead, false);
    // Its header and the range coder's first bytes, and nothing after them: no file.
    if (result.status == WalkStatus::Holds && result.size <= 18) return WalkDoesNotHold();
    return result;
}

}  // namespace vantrelo
