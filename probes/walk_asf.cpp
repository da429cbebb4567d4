// ASF (wma, wmv): the top-level objects. The header object's own objects must fill it
// exactly and hold the file properties; the data object follows it, carries the same file
// id, and its size must be its packets' count times their fixed size (a file written as a
// stream states neither, and its packets are followed one by one); after it come the index
// objects, and any other object that the stated file size still covers. The wma and wmv
// walks are the same walk for one kind of file each: an ASF file with a video stream is a
// wmv, one without is a wma, so that the two rows, which share a signature, never both
// write the same file.
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

using Guid = std::uint8_t[16];

const Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Guid kDataObject = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid kStreamProperties = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid kVideoMedia = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                          0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const Guid kSimpleIndex = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                           0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
const Guid kIndexObjects[] = {
    {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11, 0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49,
     0xCB},  // simple index
    {0xD3, 0x29, 0xE2, 0xD6, 0xDA, 0x35, 0xD1, 0x11, 0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49,
     0xBE},  // index
    {0xF8, 0x03, 0xB1, 0xFE, 0xAD, 0x12, 0x64, 0x4C, 0x84, 0x0F, 0x2A, 0x1D, 0x2F, 0x7A, 0xD4,
     0x8C},  // media object index
    {0xD0, 0x3F, 0xB7, 0x3C, 0x4A, 0x0C, 0x03, 0x48, 0x95, 0x3D, 0xED, 0xF7, 0xB6, 0x22, 0x8F,
     0x65},  // timecode index
};

constexpr std::uint64_t kObjectHeader = 24;
constexpr std::uint64_t kHeaderObjectFixed = 30;
constexpr std::uint64_t kFilePropertiesSize = 104;
constexpr std::uint64_t kDataObjectFixed = 50;
constexpr std::uint32_t kBroadcast = 0x01;
// A packet's first byte: error correction present, two bytes of it, as writers set it.
constexpr std::uint8_t kErrorCorrection = 0x82;

bool Same(const std::uint8_t* a, const Guid& b) {
    return std::memcmp(a, b, sizeof(Guid)) == 0;
}

bool IsIndexObject(const std::uint8_t* guid) {
    for (const Guid& index : kIndexObjects) {
        if (Same(guid, index)) return true;
    }
    return false;
}

enum class Wanted { Any, AudioOnly, WithVideo };

// What the header object's objects tell of the file.
struct FileProperties {
    std::uint8_t fileId[16] = {};
    std::uint64_t fileSize = 0;
    std::uint64_t packets = 0;
    std::uint32_t flags = 0;
    std::uint32_t packetSize = 0;
    bool found = false;
    bool video = false;
    bool Broadcast() const { return (flags & kBroadcast) != 0; }
};

// The file properties object at distance at: its packets all of one size.
Part ReadFileProperties(WalkReader& reader, std::uint64_t at, std::uint64_t size,
                        FileProperties& file) {
    std::uint8_t object[kFilePropertiesSize];
    if (file.found || size != kFilePropertiesSize) return Part::DoesNotHold;
    if (!reader.Read(at, object, kFilePropertiesSize)) return Part::RanOut;
    std::memcpy(file.fileId, object + 24, sizeof file.fileId);
    file.fileSize = LoadLe64(object + 40);
    file.packets = LoadLe64(object + 56);
    file.flags = LoadLe32(object + 88);
    const std::uint32_t minimum = LoadLe32(object + 92);
    const std::uint32_t maximum = LoadLe32(object + 96);
    if (minimum != maximum || minimum == 0) return Part::DoesNotHold;
    file.packetSize = minimum;
    file.found = true;
    return Part::Holds;
}

// The header object's object at distance at, at least an object header long and inside
// the header; size: its size.
Part HeaderChild(WalkReader& reader, std::uint64_t at, std::uint64_t headerSize,
                 FileProperties& file, std::uint64_t& size) {
    std::uint8_t object[kObjectHeader];
    if (headerSize - at < kObjectHeader) return Part::DoesNotHold;
    if (!reader.Read(at, object, kObjectHeader)) return Part::RanOut;
    size = LoadLe64(object + 16);
    if (size < kObjectHeader || size > headerSize - at) return Part::DoesNotHold;
    if (Same(object, kFileProperties)) return ReadFileProperties(reader, at, size, file);
    if (Same(object, kStreamProperties) && size >= kObjectHeader + sizeof(Guid)) {
        std::uint8_t type[sizeof(Guid)];
        if (!reader.Read(at + kObjectHeader, type, sizeof type)) return Part::RanOut;
        file.video = file.video || Same(type, kVideoMedia);
    }
    return Part::Holds;
}

// The header object: its objects end exactly where it ends, and hold the file properties.
// at: where the header ends.
Part HeaderObject(WalkReader& reader, FileProperties& file, std::uint64_t& at) {
    std::uint8_t object[kHeaderObjectFixed];
    if (!reader.Read(0, object, kHeaderObjectFixed)) return Part::RanOut;
    if (!Same(object, kHeaderObject) || object[28] != 0x01 || object[29] != 0x02) {
        return Part::DoesNotHold;
    }
    const std::uint64_t headerSize = LoadLe64(object + 16);
    const std::uint32_t children = LoadLe32(object + 24);
    if (headerSize < kHeaderObjectFixed + kFilePropertiesSize) return Part::DoesNotHold;
    at = kHeaderObjectFixed;
    for (std::uint32_t k = 0; k < children; ++k) {
        std::uint64_t size = 0;
        const Part child = HeaderChild(reader, at, headerSize, file, size);
        if (child != Part::Holds) return child;
        at += size;
    }
    return at == headerSize && file.found ? Part::Holds : Part::DoesNotHold;
}

// A broadcast file's packets from distance at, each of the fixed size and opening with its
// error correction bytes, as far as they go; at moves past them.
Part BroadcastPackets(WalkReader& reader, const FileProperties& file, std::uint64_t& at) {
    std::uint64_t streamed = 0;
    std::uint8_t opening[3];
    while (at < reader.Available() && reader.Available() - at >= file.packetSize &&
           reader.Read(at, opening, sizeof opening) && opening[0] == kErrorCorrection &&
           opening[1] == 0 && opening[2] == 0) {
        at += file.packetSize;
        ++streamed;
    }
    if (reader.Stopped() || streamed == 0) return Part::DoesNotHold;
    // A stream writer may close with the streaming end-of-stream chunk: "$E", a length of
    // 8, then those 8 bytes.
    std::uint8_t end[4];
    if (reader.Read(at, end, sizeof end) && end[0] == '$' && end[1] == 'E' && end[2] == 8 &&
        end[3] == 0 && at + 12 <= reader.Available()) {
        at += 12;
    }
    return Part::Holds;
}

// The data object at distance at: the same file id, and exactly its packets. A broadcast
// file (one written as a stream) leaves the counts and the data object's size unset, and its
// packets run as far as they go. at moves past them.
Part DataObject(WalkReader& reader, const FileProperties& file, std::uint64_t& at) {
    std::uint8_t object[kDataObjectFixed];
    if (!reader.Read(at, object, kDataObjectFixed)) return Part::RanOut;
    if (!Same(object, kDataObject) ||
        std::memcmp(file.fileId, object + 24, sizeof file.fileId) != 0) {
        return Part::DoesNotHold;
    }
    const std::uint64_t dataSize = LoadLe64(object + 16);
    if (dataSize < kDataObjectFixed) return Part::DoesNotHold;
    if (file.Broadcast()) {
        at += kDataObjectFixed;
        return BroadcastPackets(reader, file, at);
    }
    const std::uint64_t packetBytes = dataSize - kDataObjectFixed;
    if (LoadLe64(object + 40) != file.packets || packetBytes % file.packetSize != 0 ||
        packetBytes / file.packetSize != file.packets || dataSize > ~std::uint64_t{0} - at) {
        return Part::DoesNotHold;
    }
    at += dataSize;
    return Part::Holds;
}

// Whether the object at distance at (its header, and its size) belongs to the file: an index
// (a simple index whose entries fill it), or an object that the stated file size covers.
Part Belongs(WalkReader& reader, const FileProperties& file, std::uint64_t at,
             const std::uint8_t* object, std::uint64_t size) {
    const bool covered = !file.Broadcast() && at < file.fileSize && size <= file.fileSize - at;
    if (!IsIndexObject(object) && !covered) return Part::DoesNotHold;
    if (Same(object, kSimpleIndex)) {
        // 56 bytes of fixed fields, then six bytes an entry.
        std::uint32_t entries = 0;
        if (!reader.U32Le(at + 52, entries)) return Part::RanOut;
        if (size != 56 + 6 * std::uint64_t{entries}) return Part::DoesNotHold;
    }
    return size > ~std::uint64_t{0} - at ? Part::DoesNotHold : Part::Holds;
}

// The objects after the data from distance at, as far as they belong to the file; at moves
// past them.
Part ObjectsAfterTheData(WalkReader& reader, const FileProperties& file, std::uint64_t& at) {
    std::uint8_t object[kObjectHeader];
    while (at < reader.Available() && reader.Available() - at >= kObjectHeader) {
        if (!reader.Read(at, object, kObjectHeader)) return Part::RanOut;
        const std::uint64_t size = LoadLe64(object + 16);
        if (size < kObjectHeader) break;
        const Part part = Belongs(reader, file, at, object, size);
        if (part == Part::RanOut) return part;
        if (part == Part::DoesNotHold) break;
        at += size;
    }
    return Part::Holds;
}

WalkResult WalkAsfFile(WalkReader& reader, Wanted wanted) {
    FileProperties file;
    std::uint64_t at = 0;
    Part part = HeaderObject(reader, file, at);
    if (part != Part::Holds) return PartFailed(reader, part);
    if ((wanted == Wanted::AudioOnly && file.video) ||
        (wanted == Wanted::WithVideo && !file.video)) {
        return WalkDoesNotHold();
    }
    part = DataObject(reader, file, at);
    if (part == Part::Holds) part = ObjectsAfterTheData(reader, file, at);
    return part == Part::Holds ? reader.EndsAt(at) : PartFailed(reader, part);
}

}  // namespace

WalkResult WalkAsf(WalkReader& reader) {
    return WalkAsfFile(reader, Wanted::Any);
}

WalkResult WalkWma(WalkReader& reader) {
    return WalkAsfFile(reader, Wanted::AudioOnly);
}

WalkResult WalkWmv(WalkReader& reader) {
    return WalkAsfFile(reader, Wanted::WithVideo);
}

}  // namespace vantrelo
