// xz: every stream of the file, with the padding the format allows between them (zeros, a
// multiple of four bytes), each decoded whole by liblzma, which checks its blocks' checks,
// its index and its footer. A stream whose dictionary is larger than a decoder may take
// (xz -9: 64 MiB), or any in a build without liblzma, is sized by its structure instead:
// each block's header and its CRC, its LZMA2 chunks by their sizes to their end, its padding
// and check, then the index, whose records must be the blocks walked, with its CRC, and the
// footer, with its CRC, the index's size and the header's flags. And the older .lzma format:
// one stream, its header's dictionary size and length as the tools write them, decoded to
// its end marker or its stated length.
#include <cstring>
#include <vector>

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

// A variable-length integer of the format (7 bits a byte, at most 9 bytes) at at; gives its
// length in bytes, 0 when it does not hold.
unsigned Vli(WalkReader& reader, std::uint64_t at, std::uint64_t& value) {
    value = 0;
    for (unsigned k = 0; k < 9; ++k) {
        std::uint8_t byte = 0;
        if (!reader.Byte(at + k, byte)) return 0;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * k);
        if ((byte & 0x80) == 0) return byte == 0 && k > 0 ? 0 : k + 1;
    }
    return 0;
}

// The CRC-32 of count bytes at at.
bool Crc32Of(WalkReader& reader, std::uint64_t at, std::uint64_t count, std::uint32_t& crc) {
    std::uint8_t bytes[1024];
    std::uint32_t state = 0xFFFFFFFFu;
    while (count > 0) {
        const std::size_t take = count < sizeof bytes ? static_cast<std::size_t>(count) : sizeof bytes;
        if (!reader.Read(at, bytes, take)) return false;
        for (std::size_t i = 0; i < take; ++i) {
            state ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit) {
                state = (state >> 1) ^ (0xEDB88320u & (0u - (state & 1u)));
            }
        }
        at += take;
        count -= take;
    }
    crc = ~state;
    return true;
}

enum class Walked { Holds, DoesNotHold, RanOut };

struct XzBlock {
    std::uint64_t unpadded = 0;  // header, data and check, as the index counts them
    std::uint64_t uncompressed = 0;
};

// One block at at, whose stream's check takes checkSize bytes; end is one past it.
Walked WalkXzBlock(WalkReader& reader, std::uint64_t at, unsigned checkSize, XzBlock& block,
                   std::uint64_t& end) {
    std::uint8_t h[1024];
    if (!reader.Read(at, h, 2)) return Walked::RanOut;
    const std::uint64_t headerSize = (h[0] + 1u) * 4u;
    if (!reader.Read(at, h, static_cast<std::size_t>(headerSize))) return Walked::RanOut;
    if (Crc32(h, static_cast<std::size_t>(headerSize - 4)) != LoadLe32(h + headerSize - 4) ||
        (h[1] & 0x3C) != 0) {
        return Walked::DoesNotHold;
    }
    // The sizes it may state, then its filters: the last must be LZMA2 to be walked.
    std::uint64_t field = at + 2;
    std::uint64_t statedCompressed = ~0ull;
    std::uint64_t statedUncompressed = ~0ull;
    unsigned length = 0;
    if ((h[1] & 0x40) != 0) {
        if ((length = Vli(reader, field, statedCompressed)) == 0) return Walked::DoesNotHold;
        field += length;
    }
    if ((h[1] & 0x80) != 0) {
        if ((length = Vli(reader, field, statedUncompressed)) == 0) return Walked::DoesNotHold;
        field += length;
    }
    std::uint64_t lastFilter = 0;
    for (unsigned k = 0; k <= (h[1] & 3u); ++k) {
        std::uint64_t propertiesSize = 0;
        if ((length = Vli(reader, field, lastFilter)) == 0) return Walked::DoesNotHold;
        field += length;
        if ((length = Vli(reader, field, propertiesSize)) == 0) return Walked::DoesNotHold;
        field += length + propertiesSize;
    }
    if (lastFilter != 0x21 || field > at + headerSize - 4) return Walked::DoesNotHold;
    // The LZMA2 chunks, by their sizes, to the end marker.
    std::uint64_t chunk = at + headerSize;
    std::uint64_t uncompressed = 0;
    for (;;) {
        std::uint8_t c[6];
        if (!reader.Read(chunk, c, 1)) return reader.Stopped() ? Walked::DoesNotHold : Walked::RanOut;
        if (c[0] == 0x00) {
            ++chunk;
            break;
        }
        if (c[0] == 0x01 || c[0] == 0x02) {
            if (!reader.Read(chunk, c, 3)) return Walked::RanOut;
            const std::uint64_t size = LoadBe16(c + 1) + 1u;
            uncompressed += size;
            chunk += 3 + size;
        } else if (c[0] >= 0x80) {
            if (!reader.Read(chunk, c, 5)) return Walked::RanOut;
            uncompressed += (static_cast<std::uint64_t>(c[0] & 0x1F) << 16) + LoadBe16(c + 1) + 1u;
            const bool properties = (c[0] & 0x60) >= 0x40;
            chunk += 5u + (properties ? 1u : 0u) + LoadBe16(c + 3) + 1u;
        } else {
            return Walked::DoesNotHold;
        }
    }
    const std::uint64_t compressed = chunk - (at + headerSize);
    if ((statedCompressed != ~0ull && statedCompressed != compressed) ||
        (statedUncompressed != ~0ull && statedUncompressed != uncompressed)) {
        return Walked::DoesNotHold;
    }
    const std::uint64_t padded = (chunk - at + 3) / 4 * 4;
    if (!reader.AllZeros(chunk, at + padded)) {
        return at + padded > reader.Available() ? Walked::RanOut : Walked::DoesNotHold;
    }
    block.unpadded = headerSize + compressed + checkSize;
    block.uncompressed = uncompressed;
    end = at + padded + checkSize;
    return end > reader.Available() ? Walked::RanOut : Walked::Holds;
}

// One stream at at by its structure; end is one past its footer.
Walked WalkXzStreamStructure(WalkReader& reader, std::uint64_t at, std::uint64_t& end) {
    std::uint8_t header[12];
    if (!reader.Read(at, header, sizeof header)) return Walked::RanOut;
    const unsigned checkType = header[7];
    const unsigned checkSize = checkType == 0 ? 0 : checkType == 1 ? 4 : checkType == 4 ? 8 : 32;
    std::vector<XzBlock> blocks;
    std::uint64_t next = at + 12;
    for (;;) {
        std::uint8_t first = 0;
        if (!reader.Byte(next, first)) return Walked::RanOut;
        if (first == 0x00) break;  // the index
        XzBlock block;
        const Walked walked = WalkXzBlock(reader, next, checkSize, block, next);
        if (walked != Walked::Holds) return walked;
        blocks.push_back(block);
    }
    // The index: as many records as blocks, each the block's sizes, then its CRC.
    const std::uint64_t index = next;
    std::uint64_t field = index + 1;
    std::uint64_t records = 0;
    unsigned length = Vli(reader, field, records);
    if (length == 0 || records != blocks.size()) return Walked::DoesNotHold;
    field += length;
    for (const XzBlock& block : blocks) {
        std::uint64_t unpadded = 0;
        std::uint64_t uncompressed = 0;
        if ((length = Vli(reader, field, unpadded)) == 0) return Walked::DoesNotHold;
        field += length;
        if ((length = Vli(reader, field, uncompressed)) == 0) return Walked::DoesNotHold;
        field += length;
        if (unpadded != block.unpadded || uncompressed != block.uncompressed) {
            return Walked::DoesNotHold;
        }
    }
    const std::uint64_t crcAt = (field + 3) / 4 * 4;
    std::uint8_t footer[16];
    std::uint32_t crc = 0;
    if (!reader.AllZeros(field, crcAt) || !Crc32Of(reader, index, crcAt - index, crc) ||
        !reader.Read(crcAt, footer, sizeof footer)) {
        return crcAt + 16 > reader.Available() ? Walked::RanOut : Walked::DoesNotHold;
    }
    // The footer: its CRC over the index's size and the flags, which are the header's.
    const std::uint8_t* f = footer + 4;
    if (crc != LoadLe32(footer) || Crc32(f + 4, 6) != LoadLe32(f) ||
        (LoadLe32(f + 4) + 1ull) * 4 != crcAt + 4 - index || f[8] != header[6] ||
        f[9] != header[7] || f[10] != 'Y' || f[11] != 'Z') {
        return Walked::DoesNotHold;
    }
    end = crcAt + 16;
    return Walked::Holds;
}

// The file by its streams' structure, back to back as WalkStreams takes them.
WalkResult WalkXzStructure(WalkReader& reader) {
    std::uint64_t at = 0;
    std::uint64_t end = 0;
    std::uint32_t streams = 0;
    std::uint64_t skip = 0;
    for (;;) {
        std::uint64_t streamEnd = 0;
        const Walked walked = WalkXzStreamStructure(reader, at, streamEnd);
        if (walked != Walked::Holds) {
            if (streams > 0 && !reader.Stopped()) break;  // the whole streams before it
            WalkResult refused = WalkDoesNotHold();
            if (walked == Walked::RanOut && !reader.Stopped()) {
                refused.note = "stream cut by the end of the source";
            }
            return refused;
        }
        end = streamEnd;
        ++streams;
        if (!XzHead(reader, end, skip)) break;
        at = end + skip;
    }
    WalkResult result = reader.EndsAt(end);
    result.note = streams > 1 ? "streams back to back, sized by their structure"
                              : "sized by its structure, not decoded";
    return result;
}

}  // namespace

WalkResult WalkXz(WalkReader& reader) {
    const WalkResult decoded = WalkStreams(reader, Codec::Xz, XzHead, true);
    if (decoded.status != WalkStatus::DoesNotHold ||
        (decoded.note != kNoteTooLarge && decoded.note != kNoteCannotDecode)) {
        return decoded;
    }
    return WalkXzStructure(reader);
}

WalkResult WalkLzma(WalkReader& reader) {
    const WalkResult result = WalkStreams(reader, Codec::Lzma, LzmaHead, false);
    // Its header and the range coder's first bytes, and nothing after them: no file.
    if (result.status == WalkStatus::Holds && result.size <= 18) return WalkDoesNotHold();
    return result;
}

}  // namespace vantrelo
