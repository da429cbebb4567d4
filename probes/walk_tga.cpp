// TGA: the 18-byte header (image type, colour map and pixel depth that go together), the ID
// and colour map, the pixels raw or as RLE packets, then a version 2 file's developer and
// extension areas and its footer when a footer naming them closes the file. Raw pixels are
// counted from the header alone, so a raw picture that would pass the end of the source is
// not believed, nor one larger than writers make without a footer that closes it. Writers
// start a packet on each line: packets that cross a line are believed only with a footer.
#include <cstring>
#include <initializer_list>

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

// The walk from the header; idField: the row's signature leaves byte 0 open, for files
// that carry an ID field, so a hit without one is another row's.
WalkResult WalkTgaFile(WalkReader& reader, bool idField) {
    std::uint8_t header[18];
    if (!reader.Read(0, header, sizeof header)) return WalkDoesNotHold();  // nothing to check
    const std::uint8_t idLength = header[0];
    const std::uint8_t mapType = header[1];
    const std::uint8_t type = header[2];
    const std::uint32_t mapLength = LoadLe16(header + 5);
    const std::uint8_t mapEntryBits = header[7];
    const std::uint32_t width = LoadLe16(header + 12);
    const std::uint32_t height = LoadLe16(header + 14);
    const std::uint8_t depth = header[16];
    const std::uint8_t descriptor = header[17];
    const std::uint32_t xOrigin = LoadLe16(header + 8);
    const std::uint32_t yOrigin = LoadLe16(header + 10);
    const bool rle = (type & 0x08) != 0;
    if ((idField && idLength == 0) ||
        !(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) ||
        mapType > 1 || ((type & 0x07) == 1 && mapType != 1) || !DepthFitsType(type, depth) ||
        width == 0 || height == 0 || (descriptor & 0xC0) != 0 ||
        !AlphaFitsDepth(type, depth, descriptor & 0x0F)) {
        return WalkDoesNotHold();
    }
    // Writers put the image at 0, or give its height as the origin of a picture stored from
    // the top; an origin past the picture's own size is a stray header, not a picture. Any
    // other origin is believed only when the file's footer shows where it ends.
    if (xOrigin > width || yOrigin > height) return WalkDoesNotHold();
    const bool usualOrigin =
        xOrigin == 0 && (yOrigin == 0 || (yOrigin == height && (descriptor & 0x20) != 0));
    std::uint64_t mapBytes = 0;
    if (mapType == 1) {
        if (mapLength == 0 || !(mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 ||
                                mapEntryBits == 32)) {
            return WalkDoesNotHold();
        }
        mapBytes = static_cast<std::uint64_t>(mapLength) * ((mapEntryBits + 7u) / 8u);
    }
    if (idLength != 0) {
        std::uint8_t id[255];
        if (!reader.Read(sizeof header, id, idLength) || !IdFieldIsText(id, idLength)) {
            return WalkDoesNotHold();
        }
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    const std::uint64_t pixelBytes = (depth + 7u) / 8u;
    std::uint64_t end = sizeof header + idLength + mapBytes;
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

WalkResult WalkTga(WalkReader& reader) {
    return WalkTgaFile(reader, false);
}

WalkResult WalkTgaWithId(WalkReader& reader) {
    return WalkTgaFile(reader, true);
}

}  // namespace vantrelo
