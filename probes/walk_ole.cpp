// OLE compound file (doc, xls, ppt, msi, msg and the other formats stored in one): the
// 512-byte header (its signature, a zero class id, byte order FFFE, version 3 with 512-byte
// sectors or 4 with 4,096-byte ones, mini sectors of 64 bytes, a mini stream cutoff of
// 4,096, the reserved bytes zero), the sectors of the FAT that the header's and the DIFAT
// sectors' lists name, and the file's end: after the highest sector the FAT gives as used
// (a stream's, the directory's, the mini FAT's, or a FAT or DIFAT sector itself), since
// every sector of the file has its entry there. Each FAT sector must be marked as one in
// the FAT, the DIFAT sectors as theirs, and the directory's first entry must be the root
// storage: a hit on junk that only looks like a header gives no file.
//
// The walk then reads the names of the root storage's streams to tell which format the
// file is: WordDocument (doc), Workbook or Book (xls), PowerPoint Document (ppt), the
// property stream of an Outlook message (msg); an installer database by the root's class
// id (msi; msp and mst alike).
//
// Left out: free sectors that a writer left at the file's end (the FAT cannot tell them from
// the bytes after the file, so the file ends at its last used sector); a file whose header
// counts more FAT sectors than it lists; the extension of a file whose root has more than
// 256 streams before the ones that name it.
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSector = 0xFFFFFFFDu;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFCu;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr std::uint32_t kHeaderDifat = 109;
// A FAT of this many sectors maps 2 TiB of 512-byte sectors: more is no real file.
constexpr std::uint32_t kMaxFatSectors = 1u << 22;
constexpr std::uint32_t kDirectoryEntry = 128;
// How many of the root's streams the walk reads for the file's format.
constexpr int kMaxRootStreams = 256;

// The installer database's class ids: {000C1084-...} msi, {000C1086-...} msp, {000C1082-...}
// mst; the rest of the id is the same for all three.
constexpr std::uint8_t kInstallerClassTail[12] = {0x00, 0x00, 0x00, 0x00, 0xC0, 0x00,
                                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

struct Layout {
    std::uint32_t sectorShift = 9;
    std::uint64_t sectorSize = 512;
    std::uint32_t fatSectors = 0;
    std::uint32_t firstDifat = kEndOfChain;
    std::uint32_t difatSectors = 0;
    std::uint8_t header[512];
};

std::uint64_t SectorAt(const Layout& layout, std::uint64_t sector) {
    return (sector + 1) << layout.sectorShift;
}

// The sector of the k-th FAT sector, from the header's list or the DIFAT sectors after it.
Part FatSectorNumber(WalkReader& reader, const Layout& layout, std::uint32_t k,
                     std::uint32_t& sector) {
    if (k < kHeaderDifat) {
        sector = LoadLe32(layout.header + 76 + 4 * k);
        return Part::Holds;
    }
    const std::uint32_t perDifat = static_cast<std::uint32_t>(layout.sectorSize / 4) - 1;
    std::uint32_t index = k - kHeaderDifat;
    std::uint32_t difat = layout.firstDifat;
    for (std::uint32_t hop = 0; hop < index / perDifat; ++hop) {
        if (difat > kMaxRegularSector) return Part::DoesNotHold;
        if (!reader.U32Le(SectorAt(layout, difat) + 4 * perDifat, difat)) return Part::RanOut;
    }
    if (difat > kMaxRegularSector) return Part::DoesNotHold;
    return reader.U32Le(SectorAt(layout, difat) + 4 * (index % perDifat), sector) ? Part::Holds
                                                                                  : Part::RanOut;
}

// The FAT's entry for sector.
Part FatEntry(WalkReader& reader, const Layout& layout, std::uint32_t sector,
              std::uint32_t& entry) {
    const std::uint32_t perFat = static_cast<std::uint32_t>(layout.sectorSize / 4);
    if (sector / perFat >= layout.fatSectors) return Part::DoesNotHold;
    std::uint32_t fat = 0;
    const Part part = FatSectorNumber(reader, layout, sector / perFat, fat);
    if (part != Part::Holds) return part;
    if (fat > kMaxRegularSector) return Part::DoesNotHold;
    return reader.U32Le(SectorAt(layout, fat) + 4 * (sector % perFat), entry) ? Part::Holds
                                                                              : Part::RanOut;
}

bool NameIs(const std::uint8_t* entry, const char* name) {
    const std::size_t length = std::strlen(name);
    if (LoadLe16(entry + 64) != 2 * (length + 1)) return false;
    for (std::size_t k = 0; k < length; ++k) {
        if (LoadLe16(entry + 2 * k) != static_cast<std::uint8_t>(name[k])) return false;
    }
    return true;
}

// What a stream of the root names the file as, or nullptr.
const char* FormatOfStream(const std::uint8_t* entry) {
    if (NameIs(entry, "WordDocument")) return "doc";
    if (NameIs(entry, "Workbook") || NameIs(entry, "Book")) return "xls";
    if (NameIs(entry, "PowerPoint Document")) return "ppt";
    if (NameIs(entry, "__properties_version1.0")) return "msg";
    return nullptr;
}

// The directory entry of stream id: its sector found along the directory's chain.
Part DirectoryEntry(WalkReader& reader, const Layout& layout, std::uint32_t first, std::uint32_t id,
                    std::uint8_t* entry) {
    const std::uint32_t perSector = static_cast<std::uint32_t>(layout.sectorSize / kDirectoryEntry);
    std::uint32_t sector = first;
    for (std::uint32_t hop = 0; hop < id / perSector; ++hop) {
        if (sector > kMaxRegularSector) return Part::DoesNotHold;
        const Part part = FatEntry(reader, layout, sector, sector);
        if (part != Part::Holds) return part;
    }
    if (sector > kMaxRegularSector) return Part::DoesNotHold;
    return reader.Read(SectorAt(layout, sector) + kDirectoryEntry * (id % perSector), entry,
                       kDirectoryEntry)
               ? Part::Holds
               : Part::RanOut;
}

// The format the root's streams name: a walk of the root's children (a tree of siblings)
// in the order of their ids, as far as kMaxRootStreams; nullptr when none names one.
const char* FormatOfRoot(WalkReader& reader, const Layout& layout, std::uint32_t first,
                         std::uint32_t child) {
    std::uint32_t stack[64];
    int depth = 0;
    int seen = 0;
    if (child <= kMaxRegularSector) stack[depth++] = child;
    while (depth > 0 && seen++ < kMaxRootStreams) {
        const std::uint32_t id = stack[--depth];
        std::uint8_t entry[kDirectoryEntry];
        if (DirectoryEntry(reader, layout, first, id, entry) != Part::Holds) return nullptr;
        if (entry[66] == 2) {
            if (const char* format = FormatOfStream(entry)) return format;
        }
        for (const std::uint32_t next : {LoadLe32(entry + 68), LoadLe32(entry + 72)}) {
            if (next <= kMaxRegularSector && next != id && depth < 64) stack[depth++] = next;
        }
    }
    return nullptr;
}

}  // namespace

WalkResult WalkOle(WalkReader& reader) {
    Layout layout;
    std::uint8_t* h = layout.header;
    if (!reader.Read(0, h, 512)) return WalkDoesNotHold();
    if (std::memcmp(h, kSignature, sizeof kSignature) != 0) return WalkDoesNotHold();
    for (int k = 8; k < 24; ++k) {
        if (h[k] != 0) return WalkDoesNotHold();
    }
    const std::uint32_t major = LoadLe16(h + 26);
    layout.sectorShift = LoadLe16(h + 30);
    if (LoadLe16(h + 28) != 0xFFFE || LoadLe16(h + 32) != 6 || LoadLe32(h + 56) != 4096 ||
        !((major == 3 && layout.sectorShift == 9) || (major == 4 && layout.sectorShift == 12))) {
        return WalkDoesNotHold();
    }
    for (int k = 34; k < 40; ++k) {
        if (h[k] != 0) return WalkDoesNotHold();
    }
    layout.sectorSize = std::uint64_t{1} << layout.sectorShift;
    // Version 3 keeps no count of directory sectors; version 4 pads its header's sector.
    if (major == 3 && LoadLe32(h + 40) != 0) return WalkDoesNotHold();
    layout.fatSectors = LoadLe32(h + 44);
    const std::uint32_t firstDirectory = LoadLe32(h + 48);
    layout.firstDifat = LoadLe32(h + 68);
    layout.difatSectors = LoadLe32(h + 72);
    const std::uint32_t firstMiniFat = LoadLe32(h + 60);
    if (layout.fatSectors == 0 || layout.fatSectors > kMaxFatSectors ||
        firstDirectory > kMaxRegularSector ||
        (firstMiniFat > kMaxRegularSector && firstMiniFat != kEndOfChain)) {
        return WalkDoesNotHold();
    }
    const std::uint32_t perDifat = static_cast<std::uint32_t>(layout.sectorSize / 4) - 1;
    const std::uint32_t listed = kHeaderDifat + layout.difatSectors * perDifat;
    if (layout.difatSectors > kMaxFatSectors / perDifat + 1 || layout.fatSectors > listed ||
        (layout.difatSectors > 0 && layout.firstDifat > kMaxRegularSector)) {
        return WalkDoesNotHold();
    }
    // The header's list past the FAT's sectors is free.
    for (std::uint32_t k = layout.fatSectors; k < kHeaderDifat; ++k) {
        if (LoadLe32(h + 76 + 4 * k) != kFreeSector) return WalkDoesNotHold();
    }

    // Every FAT sector's entries: the highest used one ends the file.
    const std::uint32_t perFat = static_cast<std::uint32_t>(layout.sectorSize / 4);
    std::uint64_t last = 0;
    bool any = false;
    std::uint8_t block[4096];
    // The FAT's first sector, kept: it marks the FAT sectors of most files, which lie near
    // their start, so that checking them costs no read of its own.
    std::uint8_t first[4096];
    for (std::uint32_t k = 0; k < layout.fatSectors; ++k) {
        std::uint32_t fat = 0;
        Part part = FatSectorNumber(reader, layout, k, fat);
        if (part != Part::Holds) return PartFailed(reader, part);
        if (fat > kMaxRegularSector) return WalkDoesNotHold();
        if (!reader.Read(SectorAt(layout, fat), block, layout.sectorSize)) return reader.RanOut();
        if (k == 0) std::memcpy(first, block, layout.sectorSize);
        for (std::uint32_t i = perFat; i-- > 0;) {
            if (LoadLe32(block + 4 * i) != kFreeSector) {
                last = static_cast<std::uint64_t>(k) * perFat + i;
                any = true;
                break;
            }
        }
        // The FAT marks its own sectors, at least those the header lists.
        if (k < kHeaderDifat) {
            std::uint32_t own = 0;
            if (fat < perFat) {
                own = LoadLe32(first + 4 * fat);
            } else {
                part = FatEntry(reader, layout, fat, own);
                if (part != Part::Holds) return PartFailed(reader, part);
            }
            if (own != kFatSector) return WalkDoesNotHold();
        }
    }
    if (!any) return WalkDoesNotHold();
    // And the DIFAT its own.
    std::uint32_t difat = layout.firstDifat;
    for (std::uint32_t k = 0; k < layout.difatSectors; ++k) {
        std::uint32_t own = 0;
        if (difat > kMaxRegularSector) return WalkDoesNotHold();
        Part part = FatEntry(reader, layout, difat, own);
        if (part != Part::Holds) return PartFailed(reader, part);
        if (own != kDifatSector) return WalkDoesNotHold();
        if (!reader.U32Le(SectorAt(layout, difat) + 4 * perDifat, difat)) return reader.RanOut();
    }

    // The directory starts with the root storage (its name is not checked: some writers call
    // it "R").
    std::uint8_t root[kDirectoryEntry];
    const Part part = DirectoryEntry(reader, layout, firstDirectory, 0, root);
    if (part != Part::Holds) return PartFailed(reader, part);
    const std::uint32_t nameLength = LoadLe16(root + 64);
    if (root[66] != 5 || nameLength > 64 || nameLength % 2 != 0) return WalkDoesNotHold();

    WalkResult result = reader.EndsAt(SectorAt(layout, last + 1));
    if (result.status != WalkStatus::DoesNotHold) {
        if (std::memcmp(root + 80 + 4, kInstallerClassTail, sizeof kInstallerClassTail) == 0 &&
            root[82] == 0x0C && root[83] == 0x00 && root[81] == 0x10 &&
            (root[80] == 0x84 || root[80] == 0x86 || root[80] == 0x82)) {
            result.extension = root[80] == 0x84 ? "msi" : root[80] == 0x86 ? "msp" : "mst";
        } else {
            result.extension = FormatOfRoot(reader, layout, firstDirectory, LoadLe32(root + 76));
        }
    }
    return result;
}

}  // namespace vantrelo
