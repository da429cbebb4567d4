// JPEG 2000: files of boxes (jp2, jpx) and bare codestreams (j2k, j2c).
//
// A file: the signature box, the file type box (brand jp2 or jpx, compatible brands of
// letters), then top-level boxes of the types the format defines, one after the other by
// their sizes (32-bit, or 64-bit after a size of 1), to the first bytes that are no such
// box. It must hold a header box and a codestream box whose data starts with SOC and SIZ; a
// codestream box of size 0 runs to the end of the file, which is then the end of its
// codestream (EOC).
//
// A codestream: SOC, SIZ (its length from its component count, a picture and tiles of some
// size), the main header's marker segments to the first SOT, then tile-parts, each as long
// as its Psot says (a tile index among the picture's tiles), to EOC. A last tile-part of
// Psot 0 runs to EOC, which the coded data cannot hold (its bytes after FF stay below 90).
//
// Left out: jpm (compound documents) and Motion JPEG 2000 (mj2, ISO media), and codestreams
// with packed packet headers in their own boxes.
#include <cstring>

#include "probes/box_type.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kSignatureBoxSize = 12;
constexpr std::uint32_t kMaxFileTypeBox = 1024;
constexpr std::uint16_t kSoc = 0xFF4F;
constexpr std::uint16_t kSiz = 0xFF51;
constexpr std::uint16_t kSot = 0xFF90;
constexpr std::uint16_t kEoc = 0xFFD9;

constexpr std::uint32_t Type(const char (&text)[5]) {
    return BoxType(text);
}

bool IsTopLevel(std::uint32_t type) {
    switch (type) {
        case Type("jp2h"):
        case Type("jp2c"):
        case Type("jp2i"):
        case Type("xml "):
        case Type("uuid"):
        case Type("uinf"):
        case Type("rreq"):
        case Type("ftbl"):
        case Type("asoc"):
        case Type("jpch"):
        case Type("jplh"):
        case Type("cgrp"):
        case Type("dtbl"):
        case Type("nlst"):
        case Type("lbl "):
        case Type("cref"):
        case Type("free"):
        case Type("drep"):
        case Type("chck"):
        case Type("mp7b"):
            return true;
        default:
            return false;
    }
}

// Where the codestream that starts at distance at ends (one past its EOC).
struct Codestream {
    Part part = Part::DoesNotHold;
    std::uint64_t end = 0;
    bool tileParts = false;  // its main header held: the source ended among its tile-parts
};

// The first EOC from at on, in a tile-part of Psot 0.
Codestream FindEnd(WalkReader& reader, std::uint64_t at) {
    std::uint8_t bytes[4096];
    bool marker = false;  // the byte before at was FF
    for (;;) {
        const std::uint64_t rest = reader.Available() - at;
        if (rest == 0) return {reader.Stopped() ? Part::DoesNotHold : Part::RanOut, at, true};
        const std::size_t take = rest < sizeof bytes ? static_cast<std::size_t>(rest) : sizeof bytes;
        if (!reader.Read(at, bytes, take)) return {};
        for (std::size_t k = 0; k < take; ++k) {
            if (marker && bytes[k] == 0xD9) return {Part::Holds, at + k + 1};
            marker = bytes[k] == 0xFF;
        }
        at += take;
    }
}

Codestream WalkCodestream(WalkReader& reader, std::uint64_t start) {
    std::uint8_t s[42];
    if (!reader.Read(start, s, sizeof s)) return {Part::RanOut};
    const std::uint32_t length = LoadBe16(s + 4);
    const std::uint32_t components = LoadBe16(s + 40);
    if (LoadBe16(s) != kSoc || LoadBe16(s + 2) != kSiz || components == 0 ||
        components > 16384 || length != 38 + 3 * components) {
        return {};
    }
    const std::uint32_t width = LoadBe32(s + 8);
    const std::uint32_t height = LoadBe32(s + 12);
    const std::uint32_t left = LoadBe32(s + 16);
    const std::uint32_t top = LoadBe32(s + 20);
    const std::uint32_t tileWidth = LoadBe32(s + 24);
    const std::uint32_t tileHeight = LoadBe32(s + 28);
    const std::uint32_t tileLeft = LoadBe32(s + 32);
    const std::uint32_t tileTop = LoadBe32(s + 36);
    if (width <= left || height <= top || tileWidth == 0 || tileHeight == 0 || tileLeft > left ||
        tileTop > top || tileLeft + static_cast<std::uint64_t>(tileWidth) <= left ||
        tileTop + static_cast<std::uint64_t>(tileHeight) <= top) {
        return {};
    }
    const std::uint64_t tiles =
        ((width - tileLeft + static_cast<std::uint64_t>(tileWidth) - 1) / tileWidth) *
        ((height - tileTop + static_cast<std::uint64_t>(tileHeight) - 1) / tileHeight);
    // Each component: its depth (at most 38 bits) and its subsampling (at least 1).
    for (std::uint32_t c = 0; c < components; ++c) {
        std::uint8_t component[3];
        if (!reader.Read(start + 42 + 3ull * c, component, 3)) return {Part::RanOut};
        if ((component[0] & 0x7F) >= 38 || component[1] == 0 || component[2] == 0) return {};
    }

    // The main header's marker segments, to the first tile-part.
    std::uint64_t at = start + 4 + length;
    for (;;) {
        std::uint8_t m[4];
        if (!reader.Read(at, m, 4)) return {Part::RanOut};
        const std::uint32_t marker = LoadBe16(m);
        if (marker == kSot) break;
        if (marker < 0xFF50 || marker > 0xFF6F || LoadBe16(m + 2) < 2) return {};
        at += 2 + LoadBe16(m + 2);
    }
    // The tile-parts, to EOC.
    for (;;) {
        std::uint8_t t[12];
        if (!reader.Read(at, t, 2)) return {Part::RanOut, 0, true};
        const std::uint32_t marker = LoadBe16(t);
        if (marker == kEoc) return {Part::Holds, at + 2};
        if (marker != kSot) return {};
        if (!reader.Read(at, t, sizeof t)) return {Part::RanOut, 0, true};
        const std::uint32_t tilePart = LoadBe32(t + 6);
        if (LoadBe16(t + 2) != 10 || LoadBe16(t + 4) >= tiles) return {};
        if (tilePart == 0) return FindEnd(reader, at + sizeof t);
        if (tilePart < sizeof t + 2) return {};
        at += tilePart;
    }
}

WalkResult WalkBoxes(WalkReader& reader) {
    std::uint8_t h[kSignatureBoxSize + 16];
    static const std::uint8_t kSignature[kSignatureBoxSize] = {0,    0,   0,   12,   'j',  'P',
                                                               ' ',  ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if (!reader.Read(0, h, sizeof h) || std::memcmp(h, kSignature, kSignatureBoxSize) != 0) {
        return WalkDoesNotHold();
    }
    const std::uint8_t* fileType = h + kSignatureBoxSize;
    const std::uint32_t typeSize = LoadBe32(fileType);
    const char* extension = nullptr;
    if (std::memcmp(fileType + 8, "jp2 ", 4) == 0) extension = "jp2";
    if (std::memcmp(fileType + 8, "jpx ", 4) == 0) extension = "jpx";
    if (LoadBe32(fileType + 4) != Type("ftyp") || extension == nullptr || typeSize < 16 ||
        typeSize > kMaxFileTypeBox || typeSize % 4 != 0) {
        return WalkDoesNotHold();
    }
    for (std::uint64_t brand = kSignatureBoxSize + 16; brand < kSignatureBoxSize + typeSize;
         brand += 4) {
        std::uint8_t compatible[4];
        if (!reader.Read(brand, compatible, 4) ||
            (!IsBrandText(compatible) && LoadBe32(compatible) != 0)) {
            return WalkDoesNotHold();
        }
    }

    bool header = false;
    bool codestream = false;
    std::uint64_t at = kSignatureBoxSize + typeSize;
    for (;;) {
        if (at == reader.Available()) break;
        std::uint8_t b[16];
        if (!reader.Read(at, b, 8)) {
            if (reader.Stopped()) return WalkDoesNotHold();
            if (header && codestream) break;
            return reader.RanOut();
        }
        const std::uint32_t type = LoadBe32(b + 4);
        if (!IsTopLevel(type)) break;
        std::uint64_t size = LoadBe32(b);
        std::uint64_t data = at + 8;
        if (size == 1) {
            if (!reader.Read(at + 8, b + 8, 8)) return reader.RanOut();
            size = (static_cast<std::uint64_t>(LoadBe32(b + 8)) << 32) | LoadBe32(b + 12);
            data += 8;
            if (size < 16) break;
        } else if (size != 0 && size < 8) {
            break;
        }
        if (type == Type("jp2c")) {
            if (size == 0) {
                if (!header) return WalkDoesNotHold();
                const Codestream walked = WalkCodestream(reader, data);
                if (walked.part != Part::Holds) return PartFailed(reader, walked.part);
                WalkResult result = reader.EndsAt(walked.end);
                result.extension = extension;
                return result;
            }
            std::uint8_t start[4];
            if (!reader.Read(data, start, 4)) return reader.RanOut();
            if (LoadBe16(start) != kSoc || LoadBe16(start + 2) != kSiz) break;
            codestream = true;
        } else if (size == 0) {
            break;  // only a codestream box may run to the end of the file
        }
        header = header || type == Type("jp2h");
        if (size > reader.Available() - at) {
            return header || codestream ? reader.RanOut() : WalkDoesNotHold();
        }
        at += size;
    }
    if (reader.Stopped() || !header || !codestream) return WalkDoesNotHold();
    WalkResult result = WalkHolds(at);
    result.extension = extension;
    return result;
}

}  // namespace

WalkResult WalkJp2(WalkReader& reader) {
    return WalkBoxes(reader);
}

WalkResult WalkJ2k(WalkReader& reader) {
    const Codestream walked = WalkCodestream(reader, 0);
    if (walked.part != Part::Holds) {
        // A codestream cut before its first tile-part is not known to be one.
        return walked.part == Part::RanOut && walked.tileParts ? reader.RanOut()
                                                               : WalkDoesNotHold();
    }
    WalkResult result = reader.EndsAt(walked.end);
    result.extension = "j2k";
    return result;
}

}  // namespace vantrelo
