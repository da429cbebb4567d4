// TGA: the 18-byte header (image type, colour map and pixel depth that go together), the ID
// and colour map, the pixels raw or as RLE packets, then a version 2 file's developer and
// extension areas and its footer when a footer naming them closes the file. Raw pixels are
// counted from the header alone, so a raw picture that would pass the end of the source is
// not believed, nor one larger than writers make without a footer that closes it. Writers
// start a packet on each line: packets that cross a line are believed only with a footer.
#include <cstring>
#include <initializer_list>

#include "probes/first_look.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";  // with its NUL: 18 bytes
constexpr std::size_t kSignatureBytes = sizeof kFooterSignature;
constexpr std::uint32_t kExtensionAreaBytes = 495;
// How far past the pixels a footer is sought, for the areas a writer puts between them.
constexpr std::uint64_t kFooterReach = 65536;
// The largest picture believed without a footer that closes it (and, RLE, when the source
// ends before its last pixel).
constexpr std::uint64_t kMostPixelsWithoutFooter = 8192ull * 8192ull;
// The longest RLE picture whose packets cross its lines that is walked to seek its footer.
// Stray headers in binaries walk that far through other files before they are refused (at
// 32 MiB they made the search read 2 % more of a source of real files); the real RLE
// pictures measured here are under 1.1 MB.
constexpr std::uint64_t kMostBytesAcrossLines = 8u << 20;

bool DepthFitsType(std::uint8_t type, std::uint8_t depth) {
    switch (type & 0x07) {
        case 1:
            return depth == 8 || depth == 16;  // colour-mapped: an index
        case 2:
            return depth == 15 || depth == 16 || depth == 24 || depth == 32;
        case 3:
            return depth == 8 || depth == 16;  // grey, with or without alpha
        default:
            return false;
    }
}

// The attribute (alpha) bits a pixel of depth can hold: none but in a 32-bit pixel, the one
// overlay bit of a 16-bit one, or grey's alpha byte. Colour-mapped pixels' attributes are
// their map entries', up to 8.
bool AlphaFitsDepth(std::uint8_t type, std::uint8_t depth, std::uint8_t alphaBits) {
    switch (type & 0x07) {
        case 1:
            return alphaBits <= 8;
        case 2:
            return alphaBits == 0 || (depth == 32 && alphaBits == 8) ||
                   ((depth == 16 || depth == 15) && alphaBits == 1);
        default:
            // Grey: some writers give an 8-bit grey picture 8 attribute bits too.
            return alphaBits == 0 || alphaBits == 8;
    }
}

// The ID field of a writer's: text, or NUL bytes.
bool IdFieldIsText(const std::uint8_t* id, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint8_t c = id[k];
        if (!(c == 0 || c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E) ||
              c >= 0xA0)) {
            return false;
        }
    }
    return true;
}

// Skips RLE packets from distance until pixels are covered, noting whether any packet
// crossed the end of a line of width pixels, as writers' packets do not. False when the
// source ends (or the search stops) first.
bool WalkRlePackets(WalkReader& reader, std::uint64_t& distance, std::uint64_t pixels,
                    std::uint32_t width, std::uint64_t pixelBytes, bool& crossed) {
    std::uint64_t done = 0;
    std::uint32_t column = 0;
    while (done < pixels) {
        std::uint8_t packet = 0;
        if (!reader.Byte(distance, packet)) return false;
        const std::uint32_t count = (packet & 0x7Fu) + 1u;
        distance += 1u + ((packet & 0x80) != 0 ? pixelBytes : count * pixelBytes);
        done += count;
        column += count;
        if (column >= width) {
            crossed = crossed || column > width;
            column %= width;
        }
        // Such a file needs a footer, and its walk is not followed on through other files.
        if (crossed && distance > kMostBytesAcrossLines) return false;
    }
    return distance <= reader.Available();
}

// A footer whose signature starts at distance signature, and whose areas lie between the
// pixels' end and the footer (an extension area starting with its own size).
bool FooterFits(WalkReader& reader, std::uint64_t pixelsEnd, std::uint64_t signature) {
    if (signature < pixelsEnd + 8) return false;
    const std::uint64_t footer = signature - 8;
    std::uint32_t extension = 0;
    std::uint32_t developer = 0;
    if (!reader.U32Le(footer, extension) || !reader.U32Le(footer + 4, developer)) return false;
    if (footer == pixelsEnd) return true;  // nothing between: offsets do not matter
    if (extension == 0 && developer == 0) return false;
    for (std::uint32_t area : {extension, developer}) {
        if (area != 0 && (area < pixelsEnd || area >= footer)) return false;
    }
    if (extension != 0) {
        std::uint32_t size = 0;
        if (!reader.U16Le(extension, size) || size != kExtensionAreaBytes) return false;
        if (extension + std::uint64_t{kExtensionAreaBytes} > footer) return false;
    }
    return true;
}

// The end of the file whose pixels end at pixelsEnd: past its footer when one closes it
// within reach, else the pixels' end.
std::uint64_t EndWithFooter(WalkReader& reader, std::uint64_t pixelsEnd) {
    std::uint8_t chunk[4096];
    std::uint64_t at = pixelsEnd + 8;
    const std::uint64_t last = pixelsEnd + kFooterReach;
    while (at < reader.Available() && at <= last) {
        const std::uint64_t left = reader.Available() - at;
        const std::size_t count =
            left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
        if (count < kSignatureBytes || !reader.Read(at, chunk, count)) break;
        for (std::size_t i = 0; i + kSignatureBytes <= count;) {
            const void* found = std::memchr(chunk + i, 'T', count - kSignatureBytes + 1 - i);
            if (found == nullptr) break;
            i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - chunk);
            if (std::memcmp(chunk + i, kFooterSignature, kSignatureBytes) == 0 &&
                FooterFits(reader, pixelsEnd, at + i)) {
                return at + i + kSignatureBytes;
            }
            ++i;
        }
        // Keep the chunk's tail, where a signature may begin.
        at += count - kSignatureBytes + 1;
    }
    return pixelsEnd;
}

// The 18-byte header's fields.
struct TgaHeader {
    std::uint8_t idLength, mapType, type, mapEntryBits, depth, descriptor;
    std::uint32_t mapLength, width, height, xOrigin, yOrigin;

    explicit TgaHeader(const std::uint8_t* h)
        : idLength(h[0]),
          mapType(h[1]),
          type(h[2]),
          mapEntryBits(h[7]),
          depth(h[16]),
          descriptor(h[17]),
          mapLength(LoadLe16(h + 5)),
          width(LoadLe16(h + 12)),
          height(LoadLe16(h + 14)),
          xOrigin(LoadLe16(h + 8)),
          yOrigin(LoadLe16(h + 10)) {}
};

// Whether the header's fields go together as a writer's do; idField: the row's signature
// leaves byte 0 open, for files that carry an ID field, so a hit without one is another
// row's.
bool HeaderHolds(const TgaHeader& h, bool idField) {
    if ((idField && h.idLength == 0) ||
        !(h.type == 1 || h.type == 2 || h.type == 3 || h.type == 9 || h.type == 10 ||
          h.type == 11) ||
        h.mapType > 1 || ((h.type & 0x07) == 1 && h.mapType != 1) ||
        !DepthFitsType(h.type, h.depth) || h.width == 0 || h.height == 0 ||
        (h.descriptor & 0xC0) != 0 || !AlphaFitsDepth(h.type, h.depth, h.descriptor & 0x0F)) {
        return false;
    }
    // Writers put the image at 0, or give its height as the origin of a picture stored from
    // the top; an origin past the picture's own size is a stray header, not a picture.
    if (h.xOrigin > h.width || h.yOrigin > h.height) return false;
    return h.mapType != 1 || (h.mapLength != 0 && (h.mapEntryBits == 15 || h.mapEntryBits == 16 ||
                                                   h.mapEntryBits == 24 || h.mapEntryBits == 32));
}

// The walk from the header; idField as for HeaderHolds.
WalkResult WalkTgaFile(WalkReader& reader, bool idField) {
    std::uint8_t bytes[18];
    if (!reader.Read(0, bytes, sizeof bytes)) return WalkDoesNotHold();  // nothing to check
    const TgaHeader header(bytes);
    if (!HeaderHolds(header, idField)) return WalkDoesNotHold();
    const std::uint8_t idLength = header.idLength;
    const std::uint32_t width = header.width;
    const std::uint32_t height = header.height;
    const std::uint8_t depth = header.depth;
    const bool rle = (header.type & 0x08) != 0;
    // Any other origin than the usual is believed only when the file's footer shows where it
    // ends.
    const bool usualOrigin =
        header.xOrigin == 0 &&
        (header.yOrigin == 0 || (header.yOrigin == height && (header.descriptor & 0x20) != 0));
    const std::uint64_t mapBytes =
        header.mapType == 1
            ? static_cast<std::uint64_t>(header.mapLength) * ((header.mapEntryBits + 7u) / 8u)
            : 0;
    if (idLength != 0) {
        std::uint8_t id[255];
        if (!reader.Read(sizeof bytes, id, idLength) || !IdFieldIsText(id, idLength)) {
            return WalkDoesNotHold();
        }
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    const std::uint64_t pixelBytes = (depth + 7u) / 8u;
    std::uint64_t end = sizeof bytes + idLength + mapBytes;
    // Pictures larger than writers make, and other origins, need a footer.
    const bool usualPicture = usualOrigin && pixels <= kMostPixelsWithoutFooter;
    bool needsFooter = !usualPicture;
    if (rle) {
        // Any byte is a packet, so a run that the source ends before its last pixel proves
        // nothing by itself: it is the rest of a file only where the header and the packets
        // so far are a writer's.
        bool crossed = false;
        if (!WalkRlePackets(reader, end, pixels, width, pixelBytes, crossed)) {
            return usualPicture && !crossed ? reader.RanOut() : WalkDoesNotHold();
        }
        needsFooter = needsFooter || crossed;
    } else {
        end += pixels * pixelBytes;
        if (end > reader.Available()) return WalkDoesNotHold();
    }
    const std::uint64_t withFooter = EndWithFooter(reader, end);
    if (reader.Stopped() || (needsFooter && withFooter == end)) return WalkDoesNotHold();
    return WalkHolds(withFooter);
}

}  // namespace

bool TgaMayHold(const std::uint8_t* start) {
    const TgaHeader header(start);
    return HeaderHolds(header, false) && IdFieldIsText(start + 18, header.idLength);
}

bool TgaWithIdMayHold(const std::uint8_t* start) {
    const TgaHeader header(start);
    return HeaderHolds(header, true) && IdFieldIsText(start + 18, header.idLength);
}

WalkResult WalkTga(WalkReader& reader) {
    return WalkTgaFile(reader, false);
}

WalkResult WalkTgaWithId(WalkReader& reader) {
    return WalkTgaFile(reader, true);
}

}  // namespace vantrelo
