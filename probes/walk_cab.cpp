// Microsoft cabinet (cab): the header ("MSCF", its reserved fields zero, version 1.3, at
// least one folder and one file, flags of the three that are defined), whose cbCabinet is
// the file's length, checked against what the file holds: the first file entry and each
// folder inside that length, a known compression in each folder, and each folder's data
// blocks walked one after the other to their last, which must end inside the length.
//
// Left out: a set of cabinets is carved cabinet by cabinet, each to its own length; the
// blocks' checksums are not checked.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kHeader = 36;
constexpr std::uint32_t kPreviousCabinet = 0x0001;
constexpr std::uint32_t kNextCabinet = 0x0002;
constexpr std::uint32_t kReservePresent = 0x0004;
constexpr std::uint32_t kMaxFolders = 65535;

// Passes a NUL-terminated name of at most 256 bytes.
Part SkipName(WalkReader& reader, std::uint64_t& at) {
    for (int k = 0; k <= 256; ++k) {
        std::uint8_t byte = 0;
        if (!reader.Byte(at++, byte)) return Part::RanOut;
        if (byte == 0) return k == 0 ? Part::DoesNotHold : Part::Holds;
    }
    return Part::DoesNotHold;
}

}  // namespace

WalkResult WalkCab(WalkReader& reader) {
    std::uint8_t h[kHeader];
    if (!reader.Read(0, h, sizeof h) || LoadLe32(h) != 0x4643534D /* MSCF */) {
        return WalkDoesNotHold();
    }
    const std::uint64_t length = LoadLe32(h + 8);
    const std::uint64_t filesAt = LoadLe32(h + 16);
    const std::uint32_t folders = LoadLe16(h + 26);
    const std::uint32_t files = LoadLe16(h + 28);
    const std::uint32_t flags = LoadLe16(h + 30);
    if (LoadLe32(h + 4) != 0 || LoadLe32(h + 12) != 0 || LoadLe32(h + 20) != 0 || h[24] != 3 ||
        h[25] != 1 || folders == 0 || files == 0 || flags > 7 || filesAt < kHeader ||
        filesAt >= length) {
        return WalkDoesNotHold();
    }
    std::uint64_t at = kHeader;
    std::uint32_t folderReserve = 0;
    std::uint32_t dataReserve = 0;
    if ((flags & kReservePresent) != 0) {
        std::uint8_t r[4];
        if (!reader.Read(at, r, sizeof r)) return reader.RanOut();
        folderReserve = r[2];
        dataReserve = r[3];
        at += 4 + LoadLe16(r);
    }
    for (const std::uint32_t flag : {kPreviousCabinet, kNextCabinet}) {
        if ((flags & flag) == 0) continue;
        for (int name = 0; name < 2; ++name) {
            const Part part = SkipName(reader, at);
            if (part != Part::Holds) return PartFailed(reader, part);
        }
    }
    // The first file entry: its folder one of those counted (or a continued one), its name.
    std::uint8_t f[16];
    if (!reader.Read(filesAt, f, sizeof f)) return reader.RanOut();
    const std::uint32_t folderOfFile = LoadLe16(f + 8);
    if (folderOfFile >= folders && folderOfFile < 0xFFFD) return WalkDoesNotHold();
    std::uint64_t name = filesAt + 16;
    const Part named = SkipName(reader, name);
    if (named != Part::Holds) return PartFailed(reader, named);

    if (folders > kMaxFolders) return WalkDoesNotHold();
    for (std::uint32_t k = 0; k < folders; ++k) {
        std::uint8_t d[8];
        if (!reader.Read(at + k * (8 + std::uint64_t{folderReserve}), d, sizeof d)) {
            return reader.RanOut();
        }
        std::uint64_t block = LoadLe32(d);
        const std::uint32_t blocks = LoadLe16(d + 4);
        const std::uint32_t compression = LoadLe16(d + 6) & 0x000F;
        if (compression > 3 || block < filesAt || block > length) return WalkDoesNotHold();
        for (std::uint32_t b = 0; b < blocks; ++b) {
            std::uint8_t c[8];
            if (!reader.Read(block, c, sizeof c)) return reader.RanOut();
            const std::uint32_t packed = LoadLe16(c + 4);
            const std::uint32_t unpacked = LoadLe16(c + 6);
            // Blocks expand to at most 32 KiB; a block of a split file may hold nothing.
            if (packed == 0 || unpacked > 32768) return WalkDoesNotHold();
            block += 8 + dataReserve + packed;
            if (block > length) return WalkDoesNotHold();
        }
    }
    return reader.EndsAt(length);
}

}  // namespace vantrelo
