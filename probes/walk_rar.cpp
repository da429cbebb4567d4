// RAR archive, versions 1.5 to 4 and version 5 (rar), told apart by the signature's seventh
// byte: its blocks one after the other, each header checked by its CRC, each followed by the
// data its header counts (a file's packed bytes), to the end-of-archive block, which ends the
// file. The first block after the signature must be the archive header. An archive that
// writes no end block (before RAR 3.0) ends after the last block whose header holds.
//
// Left out: archives whose headers are encrypted (rar -hp) give no file, since nothing but
// the signature can be read; a multi-volume set is carved volume by volume; the packed data
// is not unpacked.
#include <cstring>

#include "probes/crc32.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint8_t kSignature[6] = {'R', 'a', 'r', '!', 0x1A, 0x07};
constexpr std::uint64_t kMaxData = std::uint64_t{1} << 40;
// The archive header holds a few fields (and in old archives a comment): a longer one is junk.
constexpr std::uint32_t kMaxMainHeader = 4096;
// RAR 4 blocks.
constexpr std::uint32_t kMainHeader = 0x73;
constexpr std::uint32_t kFileHeader = 0x74;
constexpr std::uint32_t kNewSubHeader = 0x7A;
constexpr std::uint32_t kEndOfArchive = 0x7B;
constexpr std::uint32_t kLongBlock = 0x8000;
constexpr std::uint32_t kLargeFile = 0x0100;
constexpr std::uint32_t kEncryptedHeaders = 0x0080;
constexpr std::uint32_t kMainComment = 0x0002;
// The archive header's flags that RAR defines: volume, comment, lock, solid, new volume
// names, authenticity, recovery record, encrypted headers, first volume.
constexpr std::uint32_t kMainFlags = 0x01FF;
// RAR 5 blocks.
constexpr std::uint32_t kMainHeader5 = 1;
constexpr std::uint32_t kEncryptionHeader5 = 4;
constexpr std::uint32_t kEndOfArchive5 = 5;
constexpr std::uint32_t kHasExtra5 = 0x01;
constexpr std::uint32_t kHasData5 = 0x02;
constexpr std::uint64_t kMaxHeader5 = 2u << 20;
// The archive header: its flags, a volume number, a locator record.
constexpr std::uint64_t kMaxMainHeader5 = 256;

// The CRC-32 of count bytes at distance at, read a block of the stack at a time.
bool CrcOf(WalkReader& reader, std::uint64_t at, std::uint64_t count, std::uint32_t& crc) {
    std::uint8_t bytes[1024];
    crc = 0;
    while (count > 0) {
        const std::size_t take =
            count < sizeof bytes ? static_cast<std::size_t>(count) : sizeof bytes;
        if (!reader.Read(at, bytes, take)) return false;
        crc = Crc32Continue(crc, bytes, take);
        at += take;
        count -= take;
    }
    return true;
}

WalkResult WalkRar4(WalkReader& reader) {
    std::uint64_t at = 7;
    bool files = false;
    for (bool first = true;; first = false) {
        std::uint8_t h[36];
        if (!reader.Read(at, h, 7)) {
            if (first && !reader.Stopped()) return WalkDoesNotHold();
            if (reader.Stopped() || at > reader.Available()) return reader.RanOut();
            return files ? reader.EndsAt(at) : WalkDoesNotHold();
        }
        const std::uint32_t type = h[2];
        const std::uint32_t flags = LoadLe16(h + 3);
        const std::uint32_t size = LoadLe16(h + 5);
        // The archive header is 13 bytes, more only with a comment in it (RAR 2), and sets
        // only flags that RAR defines.
        const bool plausible = type >= 0x72 && type <= kEndOfArchive && size >= 7 &&
                               (!first || (type == kMainHeader && (flags & ~kMainFlags) == 0 &&
                                           (size == 13 || ((flags & kMainComment) != 0 &&
                                                           size > 13 && size <= kMaxMainHeader))));
        // After the blocks that held, bytes that are no block: an archive without an end
        // block ends there.
        if (!plausible) return files ? reader.EndsAt(at) : WalkDoesNotHold();
        std::uint32_t crc = 0;
        if (!CrcOf(reader, at + 2, size - 2, crc)) {
            return first ? WalkDoesNotHold() : reader.RanOut();
        }
        if ((crc & 0xFFFF) != LoadLe16(h)) return files ? reader.EndsAt(at) : WalkDoesNotHold();
        if (first && (flags & kEncryptedHeaders) != 0) return WalkDoesNotHold();
        std::uint64_t data = 0;
        if (type == kFileHeader || type == kNewSubHeader || (flags & kLongBlock) != 0) {
            if (size < 11) return WalkDoesNotHold();
            if (!reader.Read(at, h, size < 36 ? size : 36)) return reader.RanOut();
            data = LoadLe32(h + 7);
            if ((type == kFileHeader || type == kNewSubHeader) && (flags & kLargeFile) != 0) {
                if (size < 36) return WalkDoesNotHold();
                data |= static_cast<std::uint64_t>(LoadLe32(h + 32)) << 32;
            }
        }
        if (data > kMaxData) return WalkDoesNotHold();
        at += size + data;
        if (type == kEndOfArchive) return reader.EndsAt(at);
        if (type == kFileHeader) files = true;
    }
}

// A variable-length number of RAR 5: seven bits a byte, at most ten bytes.
bool Vint(const std::uint8_t* bytes, std::size_t length, std::size_t& at, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 70 && at < length; shift += 7) {
        const std::uint8_t byte = bytes[at++];
        if (shift == 63 && (byte & 0x7E) != 0) return false;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

WalkResult WalkRar5(WalkReader& reader) {
    std::uint64_t at = 8;
    for (bool first = true;; first = false) {
        std::uint8_t h[4 + 3 + 3 * 10];
        const std::uint64_t rest = reader.Available() > at ? reader.Available() - at : 0;
        const std::size_t got = rest < sizeof h ? static_cast<std::size_t>(rest) : sizeof h;
        if (got < 7 || !reader.Read(at, h, got)) {
            return first && !reader.Stopped() ? WalkDoesNotHold() : reader.RanOut();
        }
        std::size_t field = 4;
        std::uint64_t headerSize = 0;
        if (!Vint(h, got, field, headerSize) || headerSize < 2 || headerSize > kMaxHeader5 ||
            (first && headerSize > kMaxMainHeader5)) {
            return WalkDoesNotHold();
        }
        const std::uint64_t sizeField = field - 4;
        // The fields the CRC covers, checked before it is taken.
        std::uint64_t type = 0;
        std::uint64_t flags = 0;
        std::uint64_t extra = 0;
        std::uint64_t data = 0;
        if (!Vint(h, got, field, type) || !Vint(h, got, field, flags) ||
            ((flags & kHasExtra5) != 0 && !Vint(h, got, field, extra)) ||
            ((flags & kHasData5) != 0 && !Vint(h, got, field, data))) {
            return WalkDoesNotHold();
        }
        if (type < 1 || type > 5 || (first && type != kMainHeader5) || data > kMaxData ||
            extra >= headerSize || type == kEncryptionHeader5) {
            return WalkDoesNotHold();
        }
        const std::uint64_t headerEnd = at + 4 + sizeField + headerSize;
        std::uint32_t crc = 0;
        if (!CrcOf(reader, at + 4, sizeField + headerSize, crc)) {
            return first ? WalkDoesNotHold() : reader.RanOut();
        }
        if (crc != LoadLe32(h)) return WalkDoesNotHold();
        at = headerEnd + data;
        if (type == kEndOfArchive5) return reader.EndsAt(at);
    }
}

}  // namespace

WalkResult WalkRar(WalkReader& reader) {
    std::uint8_t s[8];
    if (!reader.Read(0, s, sizeof s) || std::memcmp(s, kSignature, sizeof kSignature) != 0) {
        return WalkDoesNotHold();
    }
    if (s[6] == 0x00) return WalkRar4(reader);
    if (s[6] == 0x01 && s[7] == 0x00) return WalkRar5(reader);
    return WalkDoesNotHold();
}

}  // namespace vantrelo
