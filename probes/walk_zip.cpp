// ZIP and the formats built on it (jar, apk, docx, xlsx, pptx, odt, epub, ...): the local
// entries one after the other, each header, its data and its data descriptor, then the
// central directory, the ZIP64 end records when there are any, and the end-of-central-
// directory record with its comment, which ends the file. The end records must agree with
// what was walked: as many central entries as local ones, the directory's size, and its
// offset counted from the first local entry (a self-extracting archive counts from the
// start of its program: that offset is carried through). A hit on a later member of an
// archive therefore gives no file: its directory starts further on than it says.
//
// An entry written to a pipe has no sizes in its header (flag bit 3); its data ends at the
// first data descriptor whose compressed size is the distance walked, found by its
// signature or by the next header behind it. The walk also reads the entries' names to tell
// which format the archive is, for the name of the file.
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/zip_members.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kEnd64Signature = 0x06064B50;
constexpr std::uint32_t kLocator64Signature = 0x07064B50;
constexpr std::uint32_t kDigitalSignature = 0x05054B50;
constexpr std::uint32_t kExtraDataSignature = 0x08064B50;
constexpr std::uint64_t kLocalHeader = 30;
constexpr std::uint64_t kCentralHeader = 46;
constexpr std::uint64_t kEndRecord = 22;
constexpr std::uint64_t kLocator64 = 20;
constexpr std::uint32_t kUnknown32 = 0xFFFFFFFFu;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint32_t kDescriptorFlag = 1u << 3;
// Bits 12, 14 and 15 are reserved; a header that sets them is no header.
constexpr std::uint32_t kReservedFlags = (1u << 12) | (1u << 14) | (1u << 15);
// Android's signing block sits between the last entry's data and the central directory.
constexpr std::uint8_t kApkSigningMagic[16] = {'A', 'P', 'K', ' ', 'S', 'i', 'g', ' ',
                                               'B', 'l', 'o', 'c', 'k', ' ', '4', '2'};
constexpr std::uint64_t kMaxApkSigningBlock = 1ull << 32;
constexpr std::uint64_t kApkAlignment = 4096;
constexpr std::uint64_t kMaxApkPadding = 16 * kApkAlignment;
// How far past the entries the directory is looked for when a block of no known form lies
// between them: signing blocks are a few KiB to some tens.
constexpr std::uint64_t kMaxBytesBeforeDirectory = 256 * 1024;

bool KnownMethod(std::uint32_t method) {
    switch (method) {
        case 0:  // stored
        case 1:  // shrunk
        case 2:  // reduced
        case 3:
        case 4:
        case 5:
        case 6:   // imploded
        case 8:   // deflated
        case 9:   // deflate64
        case 10:  // old TERSE
        case 12:  // bzip2
        case 14:  // LZMA
        case 18:  // TERSE
        case 19:  // LZ77
        case 93:  // Zstandard
        case 95:  // xz
        case 96:  // JPEG variant
        case 97:  // WavPack
        case 98:  // PPMd
        case 99:  // AE-x encryption
            return true;
        default:
            return false;
    }
}

// A DOS date and time as writers set them; all zeros is what some write for none.
bool PlausibleDateTime(std::uint32_t time, std::uint32_t date) {
    if (date == 0 && time == 0) return true;
    const std::uint32_t day = date & 31;
    const std::uint32_t month = (date >> 5) & 15;
    const std::uint32_t seconds = (time & 31) * 2;
    const std::uint32_t minutes = (time >> 5) & 63;
    const std::uint32_t hours = time >> 11;
    return day >= 1 && month >= 1 && month <= 12 && seconds < 60 && minutes < 60 && hours < 24;
}

// The ZIP64 extra field's values that stand in for the header fields set to all ones, in
// the order they appear there; a value the field lacks stays as it was.
struct Zip64Values {
    std::uint64_t uncompressed;
    std::uint64_t compressed;
    std::uint64_t offset;
};

// Whether the extra fields from extra hold a ZIP64 field.
bool HasZip64Extra(WalkReader& reader, std::uint64_t extra, std::uint32_t extraLength) {
    for (std::uint64_t at = extra; at + 4 <= extra + extraLength;) {
        std::uint32_t id = 0;
        std::uint32_t size = 0;
        if (!reader.U16Le(at, id) || !reader.U16Le(at + 2, size)) return false;
        if (id == kZip64Extra) return true;
        at += 4u + size;
    }
    return false;
}

bool ReadZip64Extra(WalkReader& reader, std::uint64_t extra, std::uint32_t extraLength,
                    bool wantUncompressed, bool wantCompressed, bool wantOffset,
                    Zip64Values& values) {
    for (std::uint64_t at = extra; at + 4 <= extra + extraLength;) {
        std::uint32_t id = 0;
        std::uint32_t size = 0;
        if (!reader.U16Le(at, id) || !reader.U16Le(at + 2, size)) return false;
        if (id == kZip64Extra) {
            std::uint64_t field = at + 4;
            const std::uint64_t end = field + size;
            auto take = [&](bool wanted, std::uint64_t& value) {
                if (!wanted) return true;
                if (field + 8 > end || !reader.U64Le(field, value)) return false;
                field += 8;
                return true;
            };
            return take(wantUncompressed, values.uncompressed) &&
                   take(wantCompressed, values.compressed) && take(wantOffset, values.offset);
        }
        at += 4u + size;
    }
    return !(wantUncompressed || wantCompressed || wantOffset);
}

// What the entries' names say the archive is: the media type a stored entry "mimetype"
// names (OpenDocument, EPUB; first by the standards, anywhere once a packer sorted the
// entries), or the names that mark the others wherever they lie (LibreOffice writes an
// Office Open XML file's [Content_Types].xml last, Word first).
struct Family {
    bool first = true;
    bool metaInf = false;  // the first entry lies in META-INF/
    const char* mediaType = nullptr;
    bool contentTypes = false;         // [Content_Types].xml
    const char* officePart = nullptr;  // the first of word/, xl/, ppt/, visio/
    bool container = false;            // META-INF/container.xml: an EPUB's
    bool android = false;              // AndroidManifest.xml, classes.dex
    bool mozilla = false;              // a Mozilla add-on's signature, install or chrome manifest
    bool webManifest = false;          // manifest.json, which a language pack has beside chrome/
    bool chrome = false;
};

bool StartsWith(const std::uint8_t* name, std::size_t length, const char* text) {
    const std::size_t n = std::strlen(text);
    return length >= n && std::memcmp(name, text, n) == 0;
}

bool Is(const std::uint8_t* name, std::size_t length, const char* text) {
    return length == std::strlen(text) && std::memcmp(name, text, length) == 0;
}

// The media type a stored "mimetype" entry of count bytes at data names (a line end after
// it allowed), or null.
const char* MediaType(WalkReader& reader, std::uint64_t data, std::size_t count) {
    std::uint8_t type[96];
    if (count >= sizeof type || !reader.Read(data, type, count)) return nullptr;
    while (count > 0 && (type[count - 1] == '\n' || type[count - 1] == '\r')) --count;
    const std::pair<const char*, const char*> types[] = {
        {"application/epub+zip", "epub"},
        {"application/vnd.oasis.opendocument.text", "odt"},
        {"application/vnd.oasis.opendocument.spreadsheet", "ods"},
        {"application/vnd.oasis.opendocument.presentation", "odp"},
        {"application/vnd.oasis.opendocument.graphics", "odg"},
        {"application/vnd.oasis.opendocument.text-template", "ott"},
        {"application/vnd.oasis.opendocument.spreadsheet-template", "ots"},
        {"application/vnd.oasis.opendocument.presentation-template", "otp"},
        {"application/vnd.oasis.opendocument.graphics-template", "otg"},
        {"application/vnd.oasis.opendocument.formula", "odf"},
        {"application/vnd.oasis.opendocument.chart", "odc"},
        {"application/vnd.oasis.opendocument.base", "odb"},
    };
    for (const auto& [text, extension] : types) {
        if (Is(type, count, text)) return extension;
    }
    return nullptr;
}

// name holds the entry name's first bytes (at most 64), length is the whole name's.
void NoteEntry(WalkReader& reader, Family& family, const std::uint8_t* name, std::size_t length,
               std::uint32_t method, std::uint64_t data, std::uint64_t compressed) {
    if (family.first) {
        family.first = false;
        family.metaInf = StartsWith(name, length, "META-INF/");
    }
    if (Is(name, length, "mimetype") && method == 0 && family.mediaType == nullptr) {
        family.mediaType = MediaType(reader, data, static_cast<std::size_t>(compressed));
        return;
    }
    if (Is(name, length, "[Content_Types].xml")) family.contentTypes = true;
    if (Is(name, length, "META-INF/container.xml")) family.container = true;
    // An Android package's manifest, or its compiled code where a tool left the manifest out.
    if (Is(name, length, "AndroidManifest.xml") || Is(name, length, "classes.dex")) {
        family.android = true;
    }
    if (Is(name, length, "META-INF/mozilla.rsa") || Is(name, length, "META-INF/cose.sig") ||
        Is(name, length, "install.rdf") || Is(name, length, "chrome.manifest")) {
        family.mozilla = true;
    }
    if (Is(name, length, "manifest.json")) family.webManifest = true;
    if (StartsWith(name, length, "chrome/")) family.chrome = true;
    if (family.officePart == nullptr) {
        if (StartsWith(name, length, "word/")) family.officePart = "docx";
        if (StartsWith(name, length, "xl/")) family.officePart = "xlsx";
        if (StartsWith(name, length, "ppt/")) family.officePart = "pptx";
        if (StartsWith(name, length, "visio/")) family.officePart = "vsdx";
    }
}

const char* FamilyExtension(const Family& family) {
    if (family.mediaType != nullptr) return family.mediaType;
    if (family.container) return "epub";
    if (family.android) return "apk";
    if (family.contentTypes && family.officePart != nullptr) return family.officePart;
    if (family.mozilla || (family.webManifest && family.chrome)) return "xpi";
    return family.metaInf ? "jar" : nullptr;
}

// The compressed size a data descriptor at d states: 4 or 8 bytes, after its CRC and after
// its signature when it has one.
std::uint64_t DescriptorSize(const std::uint8_t* d, bool signedDescriptor, bool wide) {
    const std::uint8_t* size = d + (signedDescriptor ? 8 : 4);
    return wide ? LoadLe64(size) : LoadLe32(size);
}

std::uint64_t DescriptorLength(bool signedDescriptor, bool wide) {
    return (signedDescriptor ? 4u : 0u) + 4u + (wide ? 16u : 8u);
}

// Whether a header follows at distance at: a local or central header, as after the data
// descriptor of an entry that is not the last.
bool HeaderAt(WalkReader& reader, std::uint64_t at) {
    std::uint32_t signature = 0;
    return reader.U32Le(at, signature) &&
           (signature == kLocalSignature || signature == kCentralSignature);
}

// Looks at each "PK" from distance from on, before limit, in order: look(at, signature)
// says whether the search is over. False when it never was, or when the source ends or the
// search is asked to stop first. overlap: how far back from a chunk's end the next begins.
template <typename Look>
bool EachSignature(WalkReader& reader, std::uint64_t from, std::uint64_t limit, std::size_t overlap,
                   Look look) {
    std::uint8_t chunk[4096];
    while (from < limit) {
        if (from >= reader.Available()) return false;
        const std::uint64_t left = reader.Available() - from;
        const std::size_t count =
            left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
        if (count < 4 || !reader.Read(from, chunk, count)) return false;
        for (std::size_t i = 0; i + 4 <= count; ++i) {
            const void* p = std::memchr(chunk + i, 'P', count - 3 - i);
            if (p == nullptr) break;
            i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - chunk);
            if (chunk[i + 1] != 'K') continue;
            if (look(from + i, LoadLe32(chunk + i))) return true;
            if (reader.Stopped()) return false;
        }
        if (count == left) return false;
        from += count - overlap;
    }
    return false;
}

// Finds where the data of an entry without sizes ends: the first data descriptor, signed or
// not, whose compressed size is the distance from data to it. Its sizes take 8 bytes each
// when the entry has a ZIP64 field (wide); a signed descriptor whose size fits either way
// is the one a header follows. Gives the distance one past the descriptor.
bool FindDescriptor(WalkReader& reader, std::uint64_t data, bool wide, std::uint64_t& end) {
    // A descriptor and the header after it: the longest look back from a header is 20 bytes.
    constexpr std::size_t kOverlap = 32;
    return EachSignature(
        reader, data, ~0ull, kOverlap, [&](std::uint64_t at, std::uint32_t signature) {
            std::uint8_t d[24];
            if (signature == kDescriptorSignature) {
                std::uint64_t first = 0;  // the first width whose size fits
                for (const bool w : {wide, !wide}) {
                    const std::uint64_t length = DescriptorLength(true, w);
                    if (!reader.Read(at, d, length) || DescriptorSize(d, true, w) != at - data) {
                        continue;
                    }
                    if (HeaderAt(reader, at + length)) {
                        end = at + length;
                        return true;
                    }
                    if (first == 0) first = at + length;
                }
                if (first != 0) {
                    end = first;
                    return true;
                }
            } else if (signature == kLocalSignature || signature == kCentralSignature) {
                // A descriptor without its signature, just before the next header.
                const std::uint64_t length = DescriptorLength(false, wide);
                if (at >= data + length && reader.Read(at - length, d, length) &&
                    DescriptorSize(d, false, wide) == at - length - data) {
                    end = at;
                    return true;
                }
            }
            return false;
        });
}

struct Walked {
    WalkStatus status = WalkStatus::DoesNotHold;
    std::uint64_t at = 0;  // one past what held
};

// The local entries from distance 0; at ends where the first record that is no local entry
// begins. entries counts them.
Walked WalkLocalEntries(WalkReader& reader, std::uint64_t& entries, Family& family,
                        std::vector<ZipMember>* members = nullptr) {
    Walked walked;
    std::uint64_t at = 0;
    for (;;) {
        std::uint8_t h[kLocalHeader];
        if (!reader.Read(at, h, 4)) {
            walked.status = entries > 0 ? WalkStatus::CutAtEnd : WalkStatus::DoesNotHold;
            return walked;
        }
        if (LoadLe32(h) != kLocalSignature) break;
        if (!reader.Read(at, h, kLocalHeader)) {
            walked.status = entries > 0 ? WalkStatus::CutAtEnd : WalkStatus::DoesNotHold;
            return walked;
        }
        const std::uint32_t version = LoadLe16(h + 4);
        const std::uint32_t flags = LoadLe16(h + 6);
        const std::uint32_t method = LoadLe16(h + 8);
        std::uint64_t compressed = LoadLe32(h + 18);
        std::uint64_t uncompressed = LoadLe32(h + 22);
        const std::uint32_t nameLength = LoadLe16(h + 26);
        const std::uint32_t extraLength = LoadLe16(h + 28);
        if ((version & 0xFF) > 63 || (flags & kReservedFlags) != 0 || !KnownMethod(method) ||
            !PlausibleDateTime(LoadLe16(h + 10), LoadLe16(h + 12)) || nameLength == 0) {
            return walked;
        }
        std::uint8_t name[64];
        const std::size_t shown = nameLength < sizeof name ? nameLength : sizeof name;
        const std::uint64_t extra = at + kLocalHeader + nameLength;
        const std::uint64_t data = extra + extraLength;
        if (!reader.Read(at + kLocalHeader, name, shown)) {
            walked.status = entries > 0 ? WalkStatus::CutAtEnd : WalkStatus::DoesNotHold;
            return walked;
        }
        for (std::size_t k = 0; k < shown; ++k) {
            if (name[k] < 0x20 || name[k] == 0x7F) return walked;
        }

        const bool zip64 = compressed == kUnknown32 || uncompressed == kUnknown32;
        if (zip64) {
            Zip64Values values{uncompressed, compressed, 0};
            if (!ReadZip64Extra(reader, extra, extraLength, uncompressed == kUnknown32,
                                compressed == kUnknown32, false, values)) {
                if (reader.Stopped() || data > reader.Available()) {
                    walked.status = entries > 0 ? WalkStatus::CutAtEnd : WalkStatus::DoesNotHold;
                }
                return walked;
            }
            compressed = values.compressed;
            uncompressed = values.uncompressed;
        }
        std::uint64_t end = data + compressed;
        if ((flags & kDescriptorFlag) != 0) {
            // The sizes may be in the header too; the descriptor after the data is what
            // holds. Without them the data runs to the first descriptor that fits.
            std::uint8_t d[24];
            const bool signedDescriptor =
                reader.Read(end, d, 4) && LoadLe32(d) == kDescriptorSignature;
            const bool wide = zip64 || HasZip64Extra(reader, extra, extraLength);
            const std::uint64_t length = DescriptorLength(signedDescriptor, wide);
            if (compressed != 0 && reader.Read(end, d, length) &&
                DescriptorSize(d, signedDescriptor, wide) == compressed) {
                end += length;
            } else if (!FindDescriptor(reader, data, wide, end)) {
                walked.status = entries > 0 && !reader.Stopped() ? WalkStatus::CutAtEnd
                                                                 : WalkStatus::DoesNotHold;
                return walked;
            }
        }
        if (end > reader.Available()) {
            walked.status = WalkStatus::CutAtEnd;
            return walked;
        }
        NoteEntry(reader, family, name, nameLength, method, data, compressed);
        if (members != nullptr) {
            ZipMember member;
            member.method = method;
            member.encrypted = (flags & 1u) != 0;
            member.data = data;
            member.end = end;
            member.name.resize(nameLength);
            if (!reader.Read(at + kLocalHeader, member.name.data(), nameLength)) return walked;
            members->push_back(std::move(member));
        }
        ++entries;
        at = end;
    }
    walked.status = WalkStatus::Holds;
    walked.at = at;
    return walked;
}

// Android's signing block at distance at: its size, then pairs, then the size again and its
// magic. Gives its length, 0 when there is none.
std::uint64_t ApkSigningBlockLength(WalkReader& reader, std::uint64_t at) {
    std::uint64_t size = 0;
    if (!reader.U64Le(at, size) || size < 24 || size > kMaxApkSigningBlock) return 0;
    std::uint8_t tail[24];
    if (!reader.Read(at + 8 + size - 24, tail, sizeof tail)) return 0;
    if (LoadLe64(tail) != size || std::memcmp(tail + 8, kApkSigningMagic, 16) != 0) return 0;
    return 8 + size;
}

// The first central header at or after from, within kMaxBytesBeforeDirectory.
bool FindCentralHeader(WalkReader& reader, std::uint64_t from, std::uint64_t& found) {
    return EachSignature(reader, from, from + kMaxBytesBeforeDirectory, 3,
                         [&](std::uint64_t at, std::uint32_t signature) {
                             found = at;
                             return signature == kCentralSignature;
                         });
}

}  // namespace

bool ListZipMembers(WalkReader& reader, std::vector<ZipMember>& members) {
    std::uint64_t entries = 0;
    Family family;
    members.clear();
    return WalkLocalEntries(reader, entries, family, &members).status == WalkStatus::Holds;
}

WalkResult WalkZip(WalkReader& reader) {
    std::uint64_t locals = 0;
    Family family;
    const Walked walked = WalkLocalEntries(reader, locals, family);
    if (walked.status == WalkStatus::DoesNotHold) return WalkDoesNotHold();
    if (walked.status == WalkStatus::CutAtEnd) return reader.RanOut();

    std::uint64_t at = walked.at;
    std::uint32_t signature = 0;
    if (!reader.U32Le(at, signature)) return reader.RanOut();
    if (signature == kExtraDataSignature) {
        std::uint32_t length = 0;
        if (!reader.U32Le(at + 4, length)) return reader.RanOut();
        at += 8u + length;
    } else if (signature != kCentralSignature) {
        std::uint64_t block = ApkSigningBlockLength(reader, at);
        // apksigner may start the block on a 4 KiB boundary of the file, zeros before it.
        std::uint64_t zerosFrom = at;
        for (std::uint64_t boundary = (at / kApkAlignment + 1) * kApkAlignment;
             block == 0 && boundary - at <= kMaxApkPadding; boundary += kApkAlignment) {
            if (!reader.AllZeros(zerosFrom, boundary)) break;
            zerosFrom = boundary;
            block = ApkSigningBlockLength(reader, boundary);
            if (block != 0) at = boundary;
        }
        at += block;
        // Some other block between the entries and the directory (a signing block of
        // another form): the directory is believed only where the end record puts it.
        if (!reader.U32Le(at, signature)) return reader.RanOut();
        if (signature != kCentralSignature && !FindCentralHeader(reader, at, at)) {
            return reader.Stopped() || at >= reader.Available() ? reader.RanOut()
                                                                : WalkDoesNotHold();
        }
    }

    // The central directory: one header for each local entry.
    const std::uint64_t directory = at;
    std::uint64_t centrals = 0;
    std::uint64_t firstLocal = ~0ull;  // the lowest local offset it names
    for (;;) {
        std::uint8_t h[kCentralHeader];
        if (!reader.U32Le(at, signature)) return reader.RanOut();
        if (signature != kCentralSignature) break;
        if (!reader.Read(at, h, kCentralHeader)) return reader.RanOut();
        const std::uint32_t nameLength = LoadLe16(h + 28);
        const std::uint32_t extraLength = LoadLe16(h + 30);
        const std::uint32_t commentLength = LoadLe16(h + 32);
        std::uint64_t offset = LoadLe32(h + 42);
        if (offset == kUnknown32) {
            Zip64Values values{0, 0, offset};
            if (!ReadZip64Extra(reader, at + kCentralHeader + nameLength, extraLength,
                                LoadLe32(h + 24) == kUnknown32, LoadLe32(h + 20) == kUnknown32,
                                true, values)) {
                return at + kCentralHeader + nameLength + extraLength > reader.Available()
                           ? reader.RanOut()
                           : WalkDoesNotHold();
            }
            offset = values.offset;
        }
        if (offset < firstLocal) firstLocal = offset;
        ++centrals;
        at += kCentralHeader + nameLength + extraLength + commentLength;
    }
    if (centrals != locals) return WalkDoesNotHold();
    const std::uint64_t headersSize = at - directory;
    if (signature == kDigitalSignature) {
        std::uint32_t length = 0;
        if (!reader.U16Le(at + 4, length)) return reader.RanOut();
        at += 6u + length;
    }
    const std::uint64_t directorySize = at - directory;
    // Offsets count from the archive's start, which may lie before the first local entry.
    const std::uint64_t base = firstLocal;

    // The ZIP64 end record and its locator, then the end record.
    std::uint64_t entries64 = 0;
    std::uint64_t size64 = 0;
    std::uint64_t offset64 = 0;
    bool zip64 = false;
    if (!reader.U32Le(at, signature)) return reader.RanOut();
    if (signature == kEnd64Signature) {
        std::uint8_t r[56];
        if (!reader.Read(at, r, sizeof r)) return reader.RanOut();
        const std::uint64_t recordSize = LoadLe64(r + 4);
        if (recordSize < 44) return WalkDoesNotHold();
        entries64 = LoadLe64(r + 32);
        size64 = LoadLe64(r + 40);
        offset64 = LoadLe64(r + 48);
        const std::uint64_t record = at;
        at += 12 + recordSize;
        std::uint8_t l[kLocator64];
        if (!reader.Read(at, l, sizeof l)) return reader.RanOut();
        if (LoadLe32(l) != kLocator64Signature || LoadLe64(l + 8) != record + base) {
            return WalkDoesNotHold();
        }
        at += kLocator64;
        zip64 = true;
    }
    std::uint8_t e[kEndRecord];
    if (!reader.Read(at, e, kEndRecord)) return reader.RanOut();
    if (LoadLe32(e) != kEndSignature) return WalkDoesNotHold();
    std::uint64_t entries = LoadLe16(e + 10);
    std::uint64_t size = LoadLe32(e + 12);
    std::uint64_t offset = LoadLe32(e + 16);
    if (zip64) {
        if (entries == 0xFFFF) entries = entries64;
        if (size == kUnknown32) size = size64;
        if (offset == kUnknown32) offset = offset64;
    }
    if (entries != centrals || offset != directory + base ||
        (size != directorySize && size != headersSize)) {
        return WalkDoesNotHold();
    }
    WalkResult result = reader.EndsAt(at + kEndRecord + LoadLe16(e + 20));
    result.extension = FamilyExtension(family);
    return result;
}

}  // namespace vantrelo
