// ISO base media files (mp4, m4a, mov, 3gp): the file type box, then the top-level boxes
// one after the other by their sizes (32-bit, or 64-bit after a size of 1), the movie box
// first or last, to the first bytes that are no top-level box. A file must have a movie box
// whose own boxes fill it and hold its header. The file type box's major brand tells the
// kinds apart, so that the rows that share its signature never write the same file: the
// mp4 walk takes every brand that none of the others names and that is no still-image
// format built on the same boxes (HEIF, AVIF, JPEG 2000).
//
// A box of size 0 runs to the end of the file; the file's end is then known only from its
// movie box, which must come before it: its chunk offsets and sample sizes tell where the
// last sample ends, and that is the end.
//
// HEIF and AVIF pictures (heic, heix, mif1, msf1, avif, avis, ...) are walked by the heif
// walk: the same boxes, with a meta box in place of the movie box (its own boxes fill it and
// hold a picture handler), or a movie box for a sequence; the heic and avif walks take one
// type each (a picture of the general brands mif1 and msf1 is an AVIF when its compatible
// brands name one), so that their rows, which share the mp4 row's signature, never write
// the same file. Each walk names the type its brands
// give: mp4, m4v, m4a, mov, 3gp, 3g2, heic or avif.
//
// QuickTime movies older than the file type box begin with their movie box, their media
// data, or a wide, free or skip box (the qt walk). The first box must be plausible for the
// tag it has (wide of 8 bytes, free and skip of at most 64 KiB) and the movie box must hold;
// since these tags lie inside every ISO media file and in plain text, each track's first and
// last sample must also lie in media data boxes the walk passed, with offsets counted from
// the hit: a box inside another file counts its offsets from that file's start.
//
// Left out: compressed movie boxes (cmov) and reference movies without media of their own,
// movies without ftyp whose first box is another (pnot, a preview), and HEIF files whose
// meta box comes after a media data box of size 0.
#include <cstring>

#include "probes/box_type.h"
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

// The kinds by brand; Other for formats on the same boxes that are no movie or sound.
enum class Kind { Any, Mp4, M4a, Mov, ThreeGp, Heif, Other };

constexpr std::uint64_t kMaxLeadingPadding = 65536;

constexpr std::uint32_t kMaxFileTypeBox = 1024;

constexpr std::uint32_t Type(const char (&text)[5]) {
    return BoxType(text);
}

// The boxes that stand at the top level of a file, beside the file type box.
bool IsTopLevel(std::uint32_t type) {
    switch (type) {
        case Type("moov"):
        case Type("mdat"):
        case Type("free"):
        case Type("skip"):
        case Type("wide"):
        case Type("uuid"):
        case Type("meta"):
        case Type("moof"):
        case Type("mfra"):
        case Type("sidx"):
        case Type("ssix"):
        case Type("styp"):
        case Type("prft"):
        case Type("emsg"):
        case Type("pdin"):
        case Type("bloc"):
        case Type("udta"):
        case Type("pnot"):
        case Type("junk"):
            return true;
        default:
            return false;
    }
}

// The boxes a movie box holds.
bool IsMovieChild(std::uint32_t type) {
    switch (type) {
        case Type("mvhd"):
        case Type("trak"):
        case Type("udta"):
        case Type("mvex"):
        case Type("iods"):
        case Type("meta"):
        case Type("free"):
        case Type("skip"):
        case Type("uuid"):
        case Type("pssh"):
        case Type("clip"):
        case Type("ctab"):
        case Type("cmov"):
        case Type("rmra"):
        case Type("wide"):
            return true;
        default:
            return false;
    }
}

bool IsBrand(const std::uint8_t* brand, const char* text) {
    return std::memcmp(brand, text, 4) == 0;
}

bool IsHeifBrand(const std::uint8_t* brand) {
    for (const char* heif :
         {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"}) {
        if (IsBrand(brand, heif)) return true;
    }
    return false;
}

bool IsAvifBrand(const std::uint8_t* brand) {
    return IsBrand(brand, "avif") || IsBrand(brand, "avis");
}

Kind BrandKind(const std::uint8_t* brand) {
    auto is = [&](const char* text) { return IsBrand(brand, text); };
    if (is("M4A ") || is("M4B ") || is("M4P ") || is("F4A ") || is("F4B ")) return Kind::M4a;
    if (is("qt  ")) return Kind::Mov;
    if (brand[0] == '3' && brand[1] == 'g') return Kind::ThreeGp;
    if (IsHeifBrand(brand)) return Kind::Heif;
    // Other formats on the same boxes.
    const char* const others[] = {"avci", "jp2 ", "jpx ", "jpm ", "mjp2", "crx ", "jxl "};
    for (const char* other : others) {
        if (is(other)) return Kind::Other;
    }
    return Kind::Mp4;
}

// The type a file's major brand names within its kind.
const char* KindExtension(Kind kind, const std::uint8_t* brand) {
    const auto is = [&](const char* text) { return std::memcmp(brand, text, 4) == 0; };
    switch (kind) {
        case Kind::M4a:
            if (is("M4B ")) return "m4b";
            if (is("M4P ")) return "m4p";
            return is("F4A ") ? "f4a" : is("F4B ") ? "f4b" : "m4a";
        case Kind::Mov:
            return "mov";
        case Kind::ThreeGp:
            return brand[2] == '2' ? "3g2" : "3gp";
        case Kind::Heif:
            return IsAvifBrand(brand) ? "avif" : "heic";
        default:
            if (brand[0] == 'M' && brand[1] == '4' && brand[2] == 'V') return "m4v";
            if (is("F4V ") || is("f4v ")) return "f4v";
            return is("F4P ") ? "f4p" : "mp4";
    }
}

struct Box {
    std::uint64_t size = 0;  // the whole box, its header included; 0: to the end of the file
    std::uint64_t header = 8;
    std::uint32_t type = 0;
};

// The box header at distance at; false when the source ends (or the search stops) first.
bool ReadBox(WalkReader& reader, std::uint64_t at, Box& box) {
    std::uint8_t h[16];
    if (!reader.Read(at, h, 8)) return false;
    box.size = LoadBe32(h);
    box.type = LoadBe32(h + 4);
    box.header = 8;
    if (box.size == 1) {
        if (!reader.Read(at + 8, h + 8, 8)) return false;
        box.size = (static_cast<std::uint64_t>(LoadBe32(h + 8)) << 32) | LoadBe32(h + 12);
        box.header = 16;
    }
    return true;
}

// Whether the movie box at distance at, of size size, is filled by its own boxes, one of
// them its header.
bool MovieHolds(WalkReader& reader, std::uint64_t at, std::uint64_t size) {
    const std::uint64_t end = at + size;
    bool header = false;
    for (std::uint64_t child = at + 8; child < end;) {
        Box box;
        if (!ReadBox(reader, child, box)) return false;
        if (!IsMovieChild(box.type) || box.size < box.header || box.size > end - child) {
            return false;
        }
        header = header || box.type == Type("mvhd");
        child += box.size;
    }
    return header;
}

// Where the last sample of the movie box at distance at ends (counted from the hit), from
// each track's chunk offsets, samples per chunk and sample sizes; 0 when the tables do not
// tell it.
std::uint64_t MediaEnd(WalkReader& reader, std::uint64_t at, std::uint64_t size);

// The media data boxes a walk passed: where their data lies.
struct MediaBoxes {
    static constexpr int kMost = 8;
    std::uint64_t from[kMost] = {};
    std::uint64_t to[kMost] = {};
    int count = 0;

    bool Holds(std::uint64_t at) const {
        for (int k = 0; k < count; ++k) {
            if (at >= from[k] && at < to[k]) return true;
        }
        return false;
    }
};

// Whether each track of the movie box's data [from, to) has its first and last sample in
// the media data boxes, and at least one has samples.
bool MediaInside(WalkReader& reader, std::uint64_t from, std::uint64_t to,
                 const MediaBoxes& media);

// Whether the meta box at distance at, of size size, is a picture's: a full box whose own
// boxes fill it, one of them a handler of pictures.
bool MetaHolds(WalkReader& reader, std::uint64_t at, std::uint64_t size) {
    const std::uint64_t end = at + size;
    bool pictures = false;
    for (std::uint64_t child = at + 12; child < end;) {
        Box box;
        std::uint8_t type[4];
        if (!ReadBox(reader, child, box) || box.size < box.header || box.size > end - child ||
            !reader.Read(child + 4, type, 4) || !IsBrandText(type)) {
            return false;
        }
        if (box.type == Type("hdlr")) {
            std::uint8_t handler[4];
            if (!reader.Read(child + box.header + 8, handler, 4)) return false;
            pictures = std::memcmp(handler, "pict", 4) == 0;
        }
        child += box.size;
    }
    return pictures;
}

// The top-level boxes from at on, for a file of kind; noFileType: a QuickTime movie without
// a file type box, whose samples must lie in its own media data.
WalkResult WalkTopLevel(WalkReader& reader, std::uint64_t at, Kind kind, const char* extension,
                        bool noFileType) {
    const bool pictures = kind == Kind::Heif;
    bool movie = false;
    bool meta = false;
    std::uint64_t movieAt = 0;
    std::uint64_t movieSize = 0;
    MediaBoxes media;
    for (;;) {
        Box box;
        if (at == reader.Available()) break;
        if (!ReadBox(reader, at, box)) {
            // Fewer than a box header's bytes are left: the file ends here, or was cut.
            if (reader.Stopped()) return WalkDoesNotHold();
            if (movie || (pictures && meta)) break;
            return noFileType ? WalkDoesNotHold() : reader.RanOut();
        }
        if (!IsTopLevel(box.type)) break;
        if (box.size == 0) {
            // To the end of the file: as far as the movie box before it says.
            if (!movie || noFileType) return WalkDoesNotHold();
            const std::uint64_t end = MediaEnd(reader, 0, at);
            if (reader.Stopped() || end <= at + box.header) return WalkDoesNotHold();
            WalkResult result = reader.EndsAt(end);
            result.note = "a box of size 0, to its last sample";
            result.extension = extension;
            return result;
        }
        if (box.size < box.header) {
            if (movie || (pictures && meta)) break;
            return WalkDoesNotHold();
        }
        if (box.size > reader.Available() - at) {
            // Cut by the end of the source, unless it is another file's bytes.
            if (noFileType) return movie ? reader.RanOut() : WalkDoesNotHold();
            return movie || meta || box.type == Type("mdat") || box.type == Type("moov")
                       ? reader.RanOut()
                       : WalkDoesNotHold();
        }
        if (box.type == Type("moov")) {
            if (movie || !MovieHolds(reader, at, box.size)) {
                if (reader.Stopped()) return WalkDoesNotHold();
                if (!movie) return WalkDoesNotHold();
                break;
            }
            movie = true;
            movieAt = at;
            movieSize = box.size;
        } else if (pictures && box.type == Type("meta") && !meta) {
            if (!MetaHolds(reader, at, box.size)) return WalkDoesNotHold();
            meta = true;
        } else if (box.type == Type("mdat") && media.count < MediaBoxes::kMost) {
            media.from[media.count] = at + box.header;
            media.to[media.count++] = at + box.size;
        }
        at += box.size;
    }
    if (reader.Stopped() || !(movie || (pictures && meta))) return WalkDoesNotHold();
    if (noFileType && !MediaInside(reader, movieAt + 8, movieAt + movieSize, media)) {
        return WalkDoesNotHold();
    }
    WalkResult result = WalkHolds(at);
    result.extension = extension;
    return result;
}

// only: the one type a picture walk takes (heic or avif), or nullptr for any of its kind.
WalkResult WalkBoxes(WalkReader& reader, Kind wanted, const char* only = nullptr) {
    // The file type box: its size, its type at byte 4, the major brand and the minor
    // version, then compatible brands four bytes each.
    std::uint8_t h[16];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    const std::uint32_t typeSize = LoadBe32(h);
    if (LoadBe32(h + 4) != Type("ftyp") || typeSize < 16 || typeSize > kMaxFileTypeBox ||
        typeSize % 4 != 0 || !IsBrandText(h + 8)) {
        return WalkDoesNotHold();
    }
    const Kind kind = BrandKind(h + 8);
    if (wanted != Kind::Any && kind != wanted) return WalkDoesNotHold();
    bool avif = IsAvifBrand(h + 8);
    for (std::uint64_t brand = 16; brand < typeSize; brand += 4) {
        std::uint8_t compatible[4];
        if (!reader.Read(brand, compatible, 4)) return WalkDoesNotHold();
        if (!IsBrandText(compatible) && LoadBe32(compatible) != 0) return WalkDoesNotHold();
        avif = avif || IsAvifBrand(compatible);
    }
    // A picture of the general brands (mif1, msf1) is an AVIF when its brands name one.
    const char* extension = kind == Kind::Heif && avif ? "avif" : KindExtension(kind, h + 8);
    if (only != nullptr && std::strcmp(extension, only) != 0) return WalkDoesNotHold();
    return WalkTopLevel(reader, typeSize, kind, extension, false);
}

// A QuickTime movie without a file type box, from its first box.
WalkResult WalkOldQuickTime(WalkReader& reader) {
    Box box;
    if (!ReadBox(reader, 0, box) || box.size < box.header) return WalkDoesNotHold();
    switch (box.type) {
        case Type("wide"):
            if (box.size != 8) return WalkDoesNotHold();
            break;
        case Type("free"):
        case Type("skip"):
            if (box.size > kMaxLeadingPadding) return WalkDoesNotHold();
            break;
        case Type("mdat"):
        case Type("moov"):
            break;
        default:
            return WalkDoesNotHold();
    }
    return WalkTopLevel(reader, 0, Kind::Mov, "mov", true);
}

// The boxes of a track's sample table that MediaEnd reads.
struct SampleTables {
    std::uint64_t chunkOffsets = 0;  // stco or co64, and which
    bool wideOffsets = false;
    std::uint64_t samplesToChunk = 0;  // stsc
    std::uint64_t sampleSizes = 0;     // stsz
};

// The first child of type wanted inside [from, end); 0 when there is none.
std::uint64_t FindChild(WalkReader& reader, std::uint64_t from, std::uint64_t end,
                        std::uint32_t wanted, std::uint64_t& childEnd) {
    for (std::uint64_t child = from; child + 8 <= end;) {
        Box box;
        if (!ReadBox(reader, child, box) || box.size < box.header || box.size > end - child) {
            return 0;
        }
        if (box.type == wanted) {
            childEnd = child + box.size;
            return child + box.header;
        }
        child += box.size;
    }
    return 0;
}

constexpr std::uint64_t kNoEnd = ~0ull;

// Where the last sample of one track ends, from its sample table at [table, tableEnd): 0 for
// a track without samples, kNoEnd when the table does not tell.
std::uint64_t TrackEnd(WalkReader& reader, std::uint64_t table, std::uint64_t tableEnd) {
    std::uint64_t end = 0;
    std::uint64_t offsets = FindChild(reader, table, tableEnd, Type("stco"), end);
    bool wide = false;
    if (offsets == 0) {
        offsets = FindChild(reader, table, tableEnd, Type("co64"), end);
        wide = true;
    }
    const std::uint64_t toChunk = FindChild(reader, table, tableEnd, Type("stsc"), end);
    const std::uint64_t sizes = FindChild(reader, table, tableEnd, Type("stsz"), end);
    std::uint32_t chunks = 0;
    std::uint32_t runs = 0;
    std::uint32_t fixedSize = 0;
    std::uint32_t samples = 0;
    if (offsets == 0 || toChunk == 0 || sizes == 0 || !reader.U32Be(offsets + 4, chunks) ||
        !reader.U32Be(toChunk + 4, runs) || !reader.U32Be(sizes + 4, fixedSize) ||
        !reader.U32Be(sizes + 8, samples)) {
        return kNoEnd;
    }
    if (chunks == 0) return 0;  // a track without samples
    if (runs == 0) return kNoEnd;
    // The last chunk: its offset, and how many samples it holds (the last run's count).
    std::uint64_t last = 0;
    if (wide) {
        std::uint32_t high = 0;
        std::uint32_t low = 0;
        if (!reader.U32Be(offsets + 8 + 8ull * (chunks - 1), high) ||
            !reader.U32Be(offsets + 12 + 8ull * (chunks - 1), low)) {
            return kNoEnd;
        }
        last = (static_cast<std::uint64_t>(high) << 32) | low;
    } else {
        std::uint32_t offset = 0;
        if (!reader.U32Be(offsets + 8 + 4ull * (chunks - 1), offset)) return kNoEnd;
        last = offset;
    }
    std::uint32_t perChunk = 0;
    if (!reader.U32Be(toChunk + 8 + 12ull * (runs - 1) + 4, perChunk) || perChunk == 0 ||
        perChunk > samples) {
        return kNoEnd;
    }
    std::uint64_t bytes = 0;
    if (fixedSize != 0) {
        bytes = static_cast<std::uint64_t>(fixedSize) * perChunk;
    } else {
        for (std::uint32_t k = samples - perChunk; k < samples; ++k) {
            std::uint32_t sample = 0;
            if (!reader.U32Be(sizes + 12 + 4ull * k, sample)) return kNoEnd;
            bytes += sample;
        }
    }
    return last + bytes;
}

// The sample table of the track whose data is [track, trackEnd); 0 when it has none.
std::uint64_t SampleTable(WalkReader& reader, std::uint64_t track, std::uint64_t trackEnd,
                          std::uint64_t& tableEnd) {
    std::uint64_t mediaEnd = 0;
    std::uint64_t infoEnd = 0;
    const std::uint64_t media = FindChild(reader, track, trackEnd, Type("mdia"), mediaEnd);
    const std::uint64_t info =
        media != 0 ? FindChild(reader, media, mediaEnd, Type("minf"), infoEnd) : 0;
    return info != 0 ? FindChild(reader, info, infoEnd, Type("stbl"), tableEnd) : 0;
}

// The first chunk's offset in the sample table at [table, tableEnd); kNoEnd when it has no
// chunk offsets.
std::uint64_t TrackStart(WalkReader& reader, std::uint64_t table, std::uint64_t tableEnd) {
    std::uint64_t end = 0;
    std::uint64_t offsets = FindChild(reader, table, tableEnd, Type("stco"), end);
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if (offsets != 0) return reader.U32Be(offsets + 8, low) ? low : kNoEnd;
    offsets = FindChild(reader, table, tableEnd, Type("co64"), end);
    if (offsets == 0 || !reader.U32Be(offsets + 8, high) || !reader.U32Be(offsets + 12, low)) {
        return kNoEnd;
    }
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Each track of the movie box's data [from, to): each(table, tableEnd, last) with its
// sample table and where its last sample ends (0: no samples); false when a table does not
// tell, or each says so.
template <typename Each>
bool EachTrack(WalkReader& reader, std::uint64_t from, std::uint64_t to, Each each) {
    for (std::uint64_t track = from; track + 8 <= to;) {
        std::uint64_t trackEnd = 0;
        track = FindChild(reader, track, to, Type("trak"), trackEnd);
        if (track == 0) break;
        std::uint64_t tableEnd = 0;
        const std::uint64_t table = SampleTable(reader, track, trackEnd, tableEnd);
        if (table == 0) return false;
        const std::uint64_t last = TrackEnd(reader, table, tableEnd);
        if (last == kNoEnd || !each(table, tableEnd, last)) return false;
        track = trackEnd;
    }
    return true;
}

std::uint64_t MediaEnd(WalkReader& reader, std::uint64_t from, std::uint64_t to) {
    // The movie box among the top-level boxes before the box of size 0.
    std::uint64_t movieEnd = 0;
    const std::uint64_t movie = FindChild(reader, from, to, Type("moov"), movieEnd);
    if (movie == 0) return 0;
    std::uint64_t end = 0;
    const bool told = EachTrack(reader, movie, movieEnd,
                                [&](std::uint64_t, std::uint64_t, std::uint64_t last) {
                                    if (last > end) end = last;
                                    return true;
                                });
    return told ? end : 0;
}

bool MediaInside(WalkReader& reader, std::uint64_t from, std::uint64_t to,
                 const MediaBoxes& media) {
    bool samples = false;
    const bool inside = EachTrack(
        reader, from, to, [&](std::uint64_t table, std::uint64_t tableEnd, std::uint64_t last) {
            if (last == 0) return true;
            const std::uint64_t first = TrackStart(reader, table, tableEnd);
            samples = true;
            return first != kNoEnd && media.Holds(first) && media.Holds(last - 1);
        });
    return inside && samples;
}

}  // namespace

WalkResult WalkIsoMedia(WalkReader& reader) {
    return WalkBoxes(reader, Kind::Any);
}
WalkResult WalkMp4(WalkReader& reader) {
    return WalkBoxes(reader, Kind::Mp4);
}
WalkResult WalkM4a(WalkReader& reader) {
    return WalkBoxes(reader, Kind::M4a);
}
WalkResult WalkMov(WalkReader& reader) {
    return WalkBoxes(reader, Kind::Mov);
}
WalkResult Walk3gp(WalkReader& reader) {
    return WalkBoxes(reader, Kind::ThreeGp);
}
WalkResult WalkHeif(WalkReader& reader) {
    return WalkBoxes(reader, Kind::Heif);
}
WalkResult WalkHeic(WalkReader& reader) {
    return WalkBoxes(reader, Kind::Heif, "heic");
}
WalkResult WalkAvif(WalkReader& reader) {
    return WalkBoxes(reader, Kind::Heif, "avif");
}
WalkResult WalkQuickTime(WalkReader& reader) {
    return WalkOldQuickTime(reader);
}

}  // namespace vantrelo
