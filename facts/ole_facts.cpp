// OLE compound files (doc, xls, ppt, msi, msg): the title and the times of the summary
// information stream, else the root entry's time. The stream is found through the
// directory and read through the file allocation table, or the mini stream when small.
#include <cstring>
#include <vector>

#include "facts/format_facts.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kLastRegular = 0xFFFFFFFA;
// No real chain of the few sectors read here is longer; a loop ends there too.
constexpr int kMostSteps = 1 << 16;
// The summary information is a few hundred bytes; more is not read.
constexpr std::size_t kMostStreamBytes = 65536;

struct Compound {
    FactReader& file;
    std::uint32_t sectorSize = 512;
    std::uint32_t miniSectorSize = 64;
    std::uint32_t miniCutoff = 4096;
    std::uint32_t fatSectors = 0;
    std::uint32_t firstDifat = kEndOfChain;
    std::uint32_t firstMiniFat = kEndOfChain;

    std::uint64_t SectorAt(std::uint32_t sector) const {
        return (static_cast<std::uint64_t>(sector) + 1) * sectorSize;
    }

    // Which sector holds the allocation table's index'th sector.
    bool FatSector(std::uint32_t index, std::uint32_t& sector) const {
        if (index < 109) return file.U32Le(76 + 4ull * index, sector);
        const std::uint32_t perSector = sectorSize / 4 - 1;
        std::uint32_t difat = firstDifat;
        index -= 109;
        for (int steps = 0; index >= perSector && steps < kMostSteps; ++steps) {
            if (difat > kLastRegular || !file.U32Le(SectorAt(difat) + 4ull * perSector, difat)) {
                return false;
            }
            index -= perSector;
        }
        return difat <= kLastRegular && file.U32Le(SectorAt(difat) + 4ull * index, sector);
    }

    bool Next(std::uint32_t sector, std::uint32_t& next) const {
        const std::uint32_t perSector = sectorSize / 4;
        std::uint32_t fat = 0;
        return FatSector(sector / perSector, fat) && fat <= kLastRegular &&
               file.U32Le(SectorAt(fat) + 4ull * (sector % perSector), next);
    }

    // The sectors of the chain that starts at first, at most most of them.
    std::vector<std::uint32_t> Chain(std::uint32_t first, std::size_t most) const {
        std::vector<std::uint32_t> sectors;
        for (std::uint32_t sector = first; sector <= kLastRegular && sectors.size() < most;) {
            sectors.push_back(sector);
            if (!Next(sector, sector)) break;
        }
        return sectors;
    }

    // The stream whose chain starts at first: its first size bytes.
    bool ReadChain(std::uint32_t first, std::uint64_t size, std::vector<std::uint8_t>& out) const {
        out.clear();
        std::uint32_t sector = first;
        for (int steps = 0; out.size() < size && steps < kMostSteps; ++steps) {
            if (sector > kLastRegular) return false;
            const std::size_t take = static_cast<std::size_t>(
                size - out.size() < sectorSize ? size - out.size() : sectorSize);
            const std::size_t had = out.size();
            out.resize(had + take);
            if (!file.Read(SectorAt(sector), out.data() + had, take)) return false;
            if (out.size() < size && !Next(sector, sector)) return false;
        }
        return out.size() == size;
    }
};

struct DirectoryEntry {
    std::uint8_t bytes[128];
    std::uint32_t Start() const { return LoadLe32(bytes + 116); }
    std::uint64_t Size(std::uint32_t sectorSize) const {
        // Version 3 files keep only the low half; its high half may hold garbage.
        return sectorSize == 512 ? LoadLe32(bytes + 120) : LoadLe64(bytes + 120);
    }
    std::uint64_t Modified() const { return LoadLe64(bytes + 108); }
};

// The summary information stream's property set: its title (2), creation time (12) and
// time last saved (13), and the code page (1) its texts are written in.
void SummaryFacts(const std::vector<std::uint8_t>& set, FileFacts& facts) {
    if (set.size() < 48 || LoadLe16(set.data()) != 0xFFFE) return;
    const std::uint64_t section = LoadLe32(set.data() + 44);
    if (section + 8 > set.size()) return;
    const std::uint32_t count = LoadLe32(set.data() + section + 4);
    std::uint32_t codePage = 1252;
    std::string title;
    bool wideTitle = false;  // UTF-16 (VT_LPWSTR), not in the code page
    FileDate created;
    FileDate saved;
    for (std::uint32_t k = 0; k < count && k < 256; ++k) {
        const std::uint64_t pair = section + 8 + 8ull * k;
        if (pair + 8 > set.size()) return;
        const std::uint32_t id = LoadLe32(set.data() + pair);
        const std::uint64_t value = section + LoadLe32(set.data() + pair + 4);
        if (value + 8 > set.size()) continue;
        const std::uint32_t type = LoadLe32(set.data() + value);
        const std::uint8_t* data = set.data() + value + 4;
        const std::size_t room = set.size() - static_cast<std::size_t>(value) - 4;
        if (id == 1 && type == 2) codePage = LoadLe16(data);
        if (id == 2 && (type == 0x1E || type == 0x1F)) {
            const std::uint32_t length = LoadLe32(data);
            const std::size_t bytes = type == 0x1F ? 2ull * length : length;
            if (bytes <= room - 4) {
                title.assign(reinterpret_cast<const char*>(data + 4), bytes);
                wideTitle = type == 0x1F;
            }
        }
        if ((id == 12 || id == 13) && type == 0x40) {
            (id == 12 ? created : saved) = DateFromFileTime(LoadLe64(data));
        }
    }
    if (!title.empty()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(title.data());
        if (wideTitle) {
            facts.ownName = TextFromUtf16(bytes, title.size(), false);
        } else if (codePage == 65001) {
            facts.ownName = TextFromUtf8(bytes, title.size());
        } else if (codePage == 1200) {
            facts.ownName = TextFromUtf16(bytes, title.size(), false);
        } else {
            facts.ownName = TextFromWindows1252(bytes, title.size());
        }
    }
    if (saved.Known()) {
        facts.date = saved;
        facts.dateFrom = "OLE time last saved";
    } else if (created.Known()) {
        facts.date = created;
        facts.dateFrom = "OLE creation time";
    }
}

// A small stream's bytes, from the mini stream (the root entry's chain) in 64-byte sectors
// that the mini allocation table chains.
void ReadMiniStream(const Compound& ole, const DirectoryEntry& root, std::uint32_t first,
                    std::uint64_t size, std::vector<std::uint8_t>& out) {
    // Enough for the mini streams of real documents, a few MiB at most.
    constexpr std::size_t kMostChainSectors = 1 << 17;
    const std::vector<std::uint32_t> stream = ole.Chain(root.Start(), kMostChainSectors);
    const std::vector<std::uint32_t> table = ole.Chain(ole.firstMiniFat, kMostChainSectors);
    const std::uint32_t miniPerSector = ole.sectorSize / ole.miniSectorSize;
    const std::uint32_t entriesPerSector = ole.sectorSize / 4;
    out.clear();
    std::uint32_t mini = first;
    for (int steps = 0; out.size() < size && steps < kMostSteps; ++steps) {
        if (mini > kLastRegular || mini / miniPerSector >= stream.size()) return;
        const std::uint64_t at =
            ole.SectorAt(stream[mini / miniPerSector]) +
            static_cast<std::uint64_t>(mini % miniPerSector) * ole.miniSectorSize;
        const std::size_t take = static_cast<std::size_t>(
            size - out.size() < ole.miniSectorSize ? size - out.size() : ole.miniSectorSize);
        const std::size_t had = out.size();
        out.resize(had + take);
        if (!ole.file.Read(at, out.data() + had, take)) return;
        if (out.size() == size) return;
        if (mini / entriesPerSector >= table.size() ||
            !ole.file.U32Le(
                ole.SectorAt(table[mini / entriesPerSector]) + 4ull * (mini % entriesPerSector),
                mini)) {
            return;
        }
    }
}

}  // namespace

void OleFacts(FactReader& file, FileFacts& facts) {
    Compound ole{file};
    std::uint32_t shift = 0;
    std::uint32_t miniShift = 0;
    std::uint32_t firstDirectory = 0;
    if (!file.U16Le(30, shift) || !file.U16Le(32, miniShift) || (shift != 9 && shift != 12) ||
        miniShift != 6 || !file.U32Le(44, ole.fatSectors) || !file.U32Le(48, firstDirectory) ||
        !file.U32Le(56, ole.miniCutoff) || !file.U32Le(60, ole.firstMiniFat) ||
        !file.U32Le(68, ole.firstDifat)) {
        return;
    }
    ole.sectorSize = 1u << shift;
    ole.miniSectorSize = 1u << miniShift;
    // The directory, entry by entry along its chain: the root (the mini stream's chain) and
    // the summary information stream.
    const std::uint32_t perSector = ole.sectorSize / 128;
    DirectoryEntry root{};
    DirectoryEntry summary{};
    bool haveRoot = false;
    bool haveSummary = false;
    static const char16_t kSummaryName[] = u"\x0005SummaryInformation";
    std::uint32_t sector = firstDirectory;
    for (int steps = 0; steps < 4096 && sector <= kLastRegular && !haveSummary; ++steps) {
        for (std::uint32_t k = 0; k < perSector && !haveSummary; ++k) {
            DirectoryEntry entry{};
            if (!file.Read(ole.SectorAt(sector) + 128ull * k, entry.bytes, 128)) return;
            const std::uint32_t type = entry.bytes[66];
            if (type == 5 && !haveRoot) {
                root = entry;
                haveRoot = true;
            }
            bool named = type == 2 && LoadLe16(entry.bytes + 64) == sizeof kSummaryName;
            for (std::size_t c = 0; named && c < sizeof kSummaryName / 2; ++c) {
                named = LoadLe16(entry.bytes + 2 * c) == kSummaryName[c];
            }
            if (named) {
                summary = entry;
                haveSummary = true;
            }
        }
        if (!haveSummary && !ole.Next(sector, sector)) break;
    }
    if (haveSummary) {
        const std::uint64_t size = summary.Size(ole.sectorSize);
        std::vector<std::uint8_t> set;
        if (size > 0 && size <= kMostStreamBytes) {
            if (size >= ole.miniCutoff) {
                if (ole.ReadChain(summary.Start(), size, set)) SummaryFacts(set, facts);
            } else if (haveRoot) {
                ReadMiniStream(ole, root, summary.Start(), size, set);
                if (set.size() == size) SummaryFacts(set, facts);
            }
        }
    }
    if (!facts.date.Known() && haveRoot) {
        facts.date = DateFromFileTime(root.Modified());
        if (facts.date.Known()) facts.dateFrom = "OLE root entry time";
    }
}

}  // namespace vantrelo
