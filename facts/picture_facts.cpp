// Pictures: the size the header gives, and the date of the EXIF block a camera writes.
#include <cstring>

#include "facts/format_facts.h"

namespace vantrelo {
namespace {

// A zero in either leaves both fields as they were, so width and height change only as a pair.
void SetSize(FileFacts& facts, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return;
    facts.width = width;
    facts.height = height;
}

std::uint32_t Le24(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16;
}

// C4, C8 and CC lie inside the range but start no frame: they are the Huffman tables, a reserved
// code and the arithmetic coding conditions.
bool IsStartOfFrame(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

void JpegFacts(FactReader& file, FileFacts& facts) {
    // The segments before the first scan: the EXIF block among the first, the frame header
    // last. Pictures hold a few dozen at most.
    std::uint64_t at = 2;
    for (int segments = 0; segments < 512; ++segments) {
        std::uint32_t mark = 0;
        std::uint32_t marker = 0;
        if (!file.U8(at, mark) || mark != 0xFF || !file.U8(at + 1, marker)) return;
        // One step only: the second FF may itself be the mark before the real marker.
        if (marker == 0xFF) {  // fill bytes
            ++at;
            continue;
        }
        // These markers stand alone. Reading a length after them would take the next marker's
        // bytes for one.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return;
        std::uint32_t length = 0;
        // The length counts its own two bytes, so a smaller one is malformed.
        if (!file.U16Be(at + 2, length) || length < 2) return;
        const std::uint64_t data = at + 4;
        // 8 is the length field's two bytes and the six of the signature. The TIFF structure
        // starts right after them, and its offsets count from there.
        if (marker == 0xE1 && length >= 8) {
            std::uint8_t exif[6];
            if (file.Read(data, exif, sizeof exif) && std::memcmp(exif, "Exif\0\0", 6) == 0) {
                TiffFieldFacts(file, data + 6, length - 8, false, facts);
            }
        }
        if (IsStartOfFrame(marker)) {
            std::uint32_t height = 0;
            std::uint32_t width = 0;
            // The byte at data is the sample precision; the height comes before the width.
            if (file.U16Be(data + 1, height) && file.U16Be(data + 3, width)) {
                SetSize(facts, width, height);
            }
            return;
        }
        // Two marker bytes, then the length with its own field: a segment at 2 with length 16 puts
        // the next at 20.
        at += 2 + length;
    }
}

void PngFacts(FactReader& file, FileFacts& facts) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (file.U32Be(16, width) && file.U32Be(20, height)) SetSize(facts, width, height);
    // The chunks before the image data: an EXIF block's date, else the time of the last
    // change (tIME, UTC).
    FileDate changed;
    std::uint64_t at = 8;
    for (int chunks = 0; chunks < 256; ++chunks) {
        std::uint32_t length = 0;
        std::uint8_t type[4];
        if (!file.U32Be(at, length) || !file.Read(at + 4, type, 4)) break;
        const std::uint64_t data = at + 8;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        // Unlike in JPEG, the chunk holds the TIFF structure with no signature before it.
        if (std::memcmp(type, "eXIf", 4) == 0) TiffFieldFacts(file, data, length, false, facts);
        std::uint8_t t[7];
        if (std::memcmp(type, "tIME", 4) == 0 && length == 7 && file.Read(data, t, 7)) {
            // The year is two bytes, high one first: 07 E8 is 2024.
            changed = CheckedDate(static_cast<int>(t[0] << 8 | t[1]), t[2], t[3], t[4], t[5], t[6],
                                  true, 0);
        }
        // The last 4 are the chunk's CRC: a 13-byte header chunk at 8 has its data at 16, and the
        // next chunk is at 33.
        at = data + length + 4;
    }
    // Held back until the loop is over, so an EXIF date wins whichever chunk comes first.
    if (!facts.date.Known() && changed.Known()) {
        facts.date = changed;
        facts.dateFrom = "PNG tIME";
    }
}

void GifFacts(FactReader& file, FileFacts& facts) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (file.U16Le(6, width) && file.U16Le(8, height)) SetSize(facts, width, height);
}

void BmpFacts(FactReader& file, FileFacts& facts) {
    std::uint32_t header = 0;
    if (!file.U32Le(14, header)) return;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The old 12-byte header has 16-bit sizes; those of 40 bytes and more have signed 32-bit ones.
    if (header == 12) {
        if (file.U16Le(18, width) && file.U16Le(20, height)) SetSize(facts, width, height);
        return;
    }
    if (header < 40 || !file.U32Le(18, width) || !file.U32Le(22, height)) return;
    // A negative height is a picture stored top row first.
    const auto rows = static_cast<std::int32_t>(height);
    // INT32_MIN has no positive counterpart, so negating it would overflow. A height of 0xFFFFFC18
    // is -1000 and gives 1000 rows.
    if (static_cast<std::int32_t>(width) <= 0 || rows == INT32_MIN) return;
    SetSize(facts, width, static_cast<std::uint32_t>(rows < 0 ? -rows : rows));
}

void TiffFacts(FactReader& file, FileFacts& facts) {
    // The structure is the whole file, and here its own tags give the size; JPEG and PNG pass
    // false and keep to their headers.
    TiffFieldFacts(file, 0, file.Size(), true, facts);
}

void WebpFacts(FactReader& file, FileFacts& facts) {
    std::uint8_t chunk[4];
    std::uint8_t b[10];
    if (!file.Read(12, chunk, 4) || !file.Read(20, b, sizeof b)) return;
    if (std::memcmp(chunk, "VP8X", 4) == 0) {
        // The canvas sides are stored less one, in 24 bits each, after four bytes of flags.
        SetSize(facts, 1 + Le24(b + 4), 1 + Le24(b + 7));
    } else if (std::memcmp(chunk, "VP8L", 4) == 0 && b[0] == 0x2F) {
        // Two 14-bit fields, each less one, width lowest: 0x4002 is 3 by 2.
        const std::uint32_t bits = LoadLe32(b + 1);
        SetSize(facts, 1 + (bits & 0x3FFF), 1 + ((bits >> 14) & 0x3FFF));
    } else if (std::memcmp(chunk, "VP8 ", 4) == 0 && b[3] == 0x9D && b[4] == 0x01 && b[5] == 0x2A) {
        // The start code follows a 3-byte frame tag. The top two bits of each side are a scaling
        // hint, so they are masked off.
        SetSize(facts, LoadLe16(b + 6) & 0x3FFF, LoadLe16(b + 8) & 0x3FFF);
    }
}

void PsdFacts(FactReader& file, FileFacts& facts) {
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    if (file.U32Be(14, height) && file.U32Be(18, width)) SetSize(facts, width, height);
}

void DdsFacts(FactReader& file, FileFacts& facts) {
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    if (file.U32Le(12, height) && file.U32Le(16, width)) SetSize(facts, width, height);
}

void TgaFacts(FactReader& file, FileFacts& facts) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (file.U16Le(12, width) && file.U16Le(14, height)) SetSize(facts, width, height);
}

void PcxFacts(FactReader& file, FileFacts& facts) {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
    if (file.U16Le(4, left) && file.U16Le(6, top) && file.U16Le(8, right) &&
        file.U16Le(10, bottom) && right >= left && bottom >= top) {
        // Both corners belong to the picture: 0 to 319 is 320 wide. The order checks above keep
        // the unsigned differences from wrapping.
        SetSize(facts, right - left + 1, bottom - top + 1);
    }
}

}  // namespace vantrelo
