// Matroska and WebM (mkv, mka, webm): the EBML header, whose elements must fill it and
// name the document type, then the segment. A segment of known size ends the file where it
// ends, and its top-level elements (seek head, info, tracks, clusters, cues, ...) must
// fill it up to there. A live recorder cannot go back to write the segment's size and
// leaves it unknown (all ones), and may do the same with each cluster: such a segment goes
// on element by element while they are top-level elements, an unknown-size cluster block
// by block while they are a cluster's elements, and the file ends before the first bytes
// that are neither. The mkv and webm walks take one document type each, so that the rows
// that share the signature never write the same file. A Matroska file whose tracks element
// names tracks and none of them video is named mka.
#include <cstring>

#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

enum class DocType { Any, Matroska, Webm };

constexpr std::uint32_t kEbml = 0x1A45DFA3;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kTrackType = 0x83;
constexpr std::uint8_t kVideoTrack = 1;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::uint32_t kEbmlVersion = 0x4286;
constexpr std::uint32_t kEbmlReadVersion = 0x42F7;
constexpr std::uint32_t kEbmlMaxIdLength = 0x42F2;
constexpr std::uint32_t kEbmlMaxSizeLength = 0x42F3;
constexpr std::uint32_t kDocTypeVersion = 0x4287;
constexpr std::uint32_t kDocTypeReadVersion = 0x4285;
constexpr std::uint32_t kDocTypeExtension = 0x4281;
constexpr std::uint32_t kVoid = 0xEC;
constexpr std::uint32_t kCrc32 = 0xBF;
constexpr std::uint64_t kMaxHeaderSize = 256;

bool IsTopLevel(std::uint32_t id) {
    switch (id) {
        case 0x114D9B74:  // seek head
        case 0x1549A966:  // info
        case kTracks:
        case kCluster:
        case 0x1C53BB6B:  // cues
        case 0x1043A770:  // chapters
        case 0x1254C367:  // tags
        case 0x1941A469:  // attachments
        case kVoid:
        case kCrc32:
            return true;
        default:
            return false;
    }
}

bool IsClusterChild(std::uint32_t id) {
    switch (id) {
        case 0xE7:    // timestamp
        case 0xA3:    // simple block
        case 0xA0:    // block group
        case 0xA7:    // position
        case 0xAB:    // previous size
        case 0x5854:  // silent tracks
        case 0xAF:    // encrypted block
        case kVoid:
        case kCrc32:
            return true;
        default:
            return false;
    }
}

struct Element {
    std::uint32_t id = 0;
    std::uint64_t size = 0;  // of the data
    bool unknown = false;    // a size of all ones
    std::uint64_t header = 0;
};

enum class Read { Element, NotElement, RanOut };

// The element at distance at: an ID of one to four bytes (its marker kept), then a size of
// one to eight.
Read ReadElement(WalkReader& reader, std::uint64_t at, Element& element) {
    std::uint8_t b[12];
    std::uint8_t first = 0;
    if (!reader.Byte(at, first)) return Read::RanOut;
    if (first < 0x10) return Read::NotElement;  // IDs are four bytes at most
    const unsigned idLength = first >= 0x80 ? 1 : first >= 0x40 ? 2 : first >= 0x20 ? 3 : 4;
    std::uint8_t sizeFirst = 0;
    if (!reader.Byte(at + idLength, sizeFirst)) return Read::RanOut;
    if (sizeFirst == 0) return Read::NotElement;
    unsigned sizeLength = 1;
    while ((sizeFirst & (0x80u >> (sizeLength - 1))) == 0) ++sizeLength;
    if (!reader.Read(at, b, idLength + sizeLength)) return Read::RanOut;
    element.id = 0;
    for (unsigned k = 0; k < idLength; ++k) element.id = (element.id << 8) | b[k];
    std::uint64_t size = b[idLength] & (0xFFu >> sizeLength);
    bool ones = size == (0xFFu >> sizeLength);
    for (unsigned k = 1; k < sizeLength; ++k) {
        size = (size << 8) | b[idLength + k];
        ones = ones && b[idLength + k] == 0xFF;
    }
    element.size = size;
    element.unknown = ones;
    element.header = idLength + sizeLength;
    return Read::Element;
}

// The EBML header's elements from first to end: its versions as every reader needs them,
// and a document type of letters. Gives the type.
bool HeaderHolds(WalkReader& reader, std::uint64_t first, std::uint64_t end, char* type,
                 std::size_t typeSize) {
    bool named = false;
    for (std::uint64_t at = first; at < end;) {
        Element e;
        if (ReadElement(reader, at, e) != Read::Element || e.unknown || at + e.header > end ||
            e.size > end - at - e.header) {
            return false;
        }
        const std::uint64_t data = at + e.header;
        std::uint8_t value = 0;
        switch (e.id) {
            case kEbmlVersion:
            case kEbmlReadVersion:
                if (e.size != 1 || !reader.Byte(data, value) || value != 1) return false;
                break;
            case kEbmlMaxIdLength:
                if (e.size != 1 || !reader.Byte(data, value) || value != 4) return false;
                break;
            case kEbmlMaxSizeLength:
                if (e.size != 1 || !reader.Byte(data, value) || value == 0 || value > 8) {
                    return false;
                }
                break;
            case kDocType: {
                if (e.size == 0 || e.size >= typeSize) return false;
                const auto length = static_cast<std::size_t>(e.size);
                if (!reader.Read(data, type, length)) return false;
                type[length] = '\0';  // a shorter name is padded with zeros
                for (std::size_t k = 0; type[k] != '\0'; ++k) {
                    if (!((type[k] >= 'a' && type[k] <= 'z') || type[k] == '-')) return false;
                }
                named = type[0] != '\0';
                break;
            }
            case kDocTypeVersion:
            case kDocTypeReadVersion:
            case kDocTypeExtension:
            case kVoid:
            case kCrc32:
                break;
            default:
                return false;
        }
        at = data + e.size;
    }
    return named;
}

struct Walked {
    WalkStatus status = WalkStatus::DoesNotHold;
    std::uint64_t end = 0;  // one past the last element that held
};

// What the tracks element says of the file's tracks.
struct Tracks {
    int count = 0;
    bool video = false;
};

// The type of each track entry in the tracks element's data [at, end).
void ReadTracks(WalkReader& reader, std::uint64_t at, std::uint64_t end, Tracks& tracks) {
    while (at < end) {
        Element entry;
        if (ReadElement(reader, at, entry) != Read::Element || entry.unknown ||
            entry.size > end - at - entry.header) {
            return;
        }
        const std::uint64_t data = at + entry.header;
        if (entry.id == kTrackEntry) {
            ++tracks.count;
            for (std::uint64_t field = data; field < data + entry.size;) {
                Element e;
                if (ReadElement(reader, field, e) != Read::Element || e.unknown) break;
                std::uint8_t type = 0;
                if (e.id == kTrackType && e.size == 1 && reader.Byte(field + e.header, type) &&
                    type == kVideoTrack) {
                    tracks.video = true;
                }
                field += e.header + e.size;
            }
        }
        at = data + entry.size;
    }
}

// The blocks of an unknown-size cluster from at: Holds with the end of the last one.
Walked WalkOpenCluster(WalkReader& reader, std::uint64_t at) {
    for (;;) {
        Element e;
        const Read read = ReadElement(reader, at, e);
        if (read == Read::RanOut)
            return {reader.Stopped() ? WalkStatus::DoesNotHold : WalkStatus::CutAtEnd, at};
        if (read == Read::NotElement || !IsClusterChild(e.id) || e.unknown) {
            return {WalkStatus::Holds, at};
        }
        at += e.header + e.size;
    }
}

// The segment's top-level elements from first: to end when it is known (they must fill
// it, and the first must be one Matroska names), otherwise while they are top-level
// elements.
Walked WalkSegment(WalkReader& reader, std::uint64_t first, std::uint64_t end, bool known,
                   Tracks& tracks) {
    bool any = false;
    std::uint64_t at = first;
    while (!known || at < end) {
        Element e;
        const Read read = ReadElement(reader, at, e);
        if (read == Read::RanOut) {
            if (reader.Stopped()) return {};
            // A segment of unknown size may end with the source.
            if (!known && any && at == reader.Available()) return {WalkStatus::Holds, at};
            return {any || !known ? WalkStatus::CutAtEnd : WalkStatus::DoesNotHold, at};
        }
        // Inside a segment of known size, an element of another kind (a writer's own) is
        // passed over by its size once a known one has begun the segment.
        if (read == Read::NotElement || (!IsTopLevel(e.id) && !(known && any && !e.unknown))) {
            if (known || !any) return {};
            return {WalkStatus::Holds, at};
        }
        any = true;
        const std::uint64_t data = at + e.header;
        if (e.unknown) {
            if (e.id != kCluster) return {};
            const Walked cluster = WalkOpenCluster(reader, data);
            if (cluster.status != WalkStatus::Holds) return cluster;
            at = cluster.end;
            if (known && at > end) return {};
            continue;
        }
        if (known && (data > end || e.size > end - data)) return {};
        if (e.size > reader.Available() - data) return {WalkStatus::CutAtEnd, at};
        if (e.id == kTracks) ReadTracks(reader, data, data + e.size, tracks);
        at = data + e.size;
    }
    return {WalkStatus::Holds, at};
}

WalkResult WalkEbml(WalkReader& reader, DocType wanted) {
    Element header;
    if (ReadElement(reader, 0, header) != Read::Element || header.id != kEbml || header.unknown ||
        header.size > kMaxHeaderSize) {
        return WalkDoesNotHold();
    }
    char type[32];
    if (!HeaderHolds(reader, header.header, header.header + header.size, type, sizeof type)) {
        return WalkDoesNotHold();
    }
    if ((wanted == DocType::Webm && std::strcmp(type, "webm") != 0) ||
        (wanted == DocType::Matroska && std::strcmp(type, "matroska") != 0)) {
        return WalkDoesNotHold();
    }

    const std::uint64_t at = header.header + header.size;
    Element segment;
    const Read read = ReadElement(reader, at, segment);
    if (read == Read::RanOut) return reader.RanOut();
    if (read != Read::Element || segment.id != kSegment) return WalkDoesNotHold();
    const std::uint64_t data = at + segment.header;
    Tracks tracks;
    const Walked walked =
        WalkSegment(reader, data, data + segment.size, !segment.unknown, tracks);
    if (walked.status == WalkStatus::DoesNotHold) return WalkDoesNotHold();
    if (walked.status == WalkStatus::CutAtEnd) return reader.RanOut();
    WalkResult result = reader.EndsAt(walked.end);
    if (result.status != WalkStatus::DoesNotHold) {
        result.extension = std::strcmp(type, "webm") == 0          ? "webm"
                           : tracks.count > 0 && !tracks.video ? "mka"
                                                               : "mkv";
    }
    return result;
}

}  // namespace

WalkResult WalkMatroska(WalkReader& reader) {
    return WalkEbml(reader, DocType::Any);
}
WalkResult WalkMkv(WalkReader& reader) {
    return WalkEbml(reader, DocType::Matroska);
}
WalkResult WalkWebm(WalkReader& reader) {
    return WalkEbml(reader, DocType::Webm);
}

}  // namespace vantrelo
