#include "filesystems/partition_entries.h"

#include <cstring>

namespace vantrelo {
namespace {

constexpr std::uint64_t kSector = 512;
// More entries than a GPT ever has are a damaged header: the first ones are read.
constexpr std::uint32_t kMostGptEntries = 256;

std::uint32_t Le32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint64_t Le64(const std::uint8_t* at) {
    return static_cast<std::uint64_t>(Le32(at)) | static_cast<std::uint64_t>(Le32(at + 4)) << 32;
}

void Keep(std::vector<PartitionEntry>& entries, std::uint64_t first, std::uint64_t sectors,
          std::uint64_t size) {
    if (first == 0 || sectors == 0 || first >= size / kSector) return;
    const std::uint64_t room = size / kSector - first;
    entries.push_back({first * kSector, (sectors < room ? sectors : room) * kSector});
}

void ReadGpt(FileHandle source, std::uint64_t size, std::vector<PartitionEntry>& entries) {
    std::uint8_t header[kSector] = {};
    if (ReadFileAt(source, kSector, header, sizeof header) != sizeof header ||
        std::memcmp(header, "EFI PART", 8) != 0) {
        return;
    }
    const std::uint64_t table = Le64(header + 72);
    std::uint32_t count = Le32(header + 80);
    const std::uint32_t entrySize = Le32(header + 84);
    if (entrySize < 128 || entrySize > 4096 || table == 0 || table >= size / kSector) return;
    if (count > kMostGptEntries) count = kMostGptEntries;
    std::vector<std::uint8_t> entry(entrySize);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = table * kSector + std::uint64_t{i} * entrySize;
        if (ReadFileAt(source, at, entry.data(), entrySize) != entrySize) break;
        const std::uint64_t first = Le64(entry.data() + 32);
        const std::uint64_t last = Le64(entry.data() + 40);
        if (last >= first) Keep(entries, first, last - first + 1, size);
    }
}

}  // namespace

std::vector<PartitionEntry> ReadPartitionEntries(FileHandle source) {
    std::vector<PartitionEntry> entries;
    const std::uint64_t size = GetFileSize64(source);
    std::uint8_t mbr[kSector] = {};
    if (ReadFileAt(source, 0, mbr, sizeof mbr) != sizeof mbr || mbr[510] != 0x55 ||
        mbr[511] != 0xAA) {
        return entries;
    }
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* slot = mbr + 446 + 16 * i;
        const std::uint8_t type = slot[4];
        if (type == 0xEE) {
            ReadGpt(source, size, entries);
            return entries;
        }
        // Empty and extended entries hold no file system of their own.
        if (type == 0x00 || type == 0x05 || type == 0x0F || type == 0x85) continue;
        Keep(entries, Le32(slot + 8), Le32(slot + 12), size);
    }
    return entries;
}

}  // namespace vantrelo
