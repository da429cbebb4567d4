// ELF (executables, shared objects, relocatable objects, core dumps; 32 and 64 bits, either
// byte order): the identification bytes (class, data, version 1, zero padding), a header
// whose sizes are the class's own, a known file type and a machine, and the file's end: the
// furthest of the program header table, the section header table, each segment's bytes in
// the file and each section's (those that take room in it). The section header table, when
// there is one, must start with the null section and name its section of names, which must
// be a string table: the "\x7FELF" that programs keep as a text, and headers that a loader or
// a linker holds in memory, give no file.
//
// The file's type, for its name: "o" for a relocatable object, "elf" for an executable (one
// of fixed addresses, or a shared object that names a program interpreter and whose dynamic
// section marks it position independent, or gives it no library name), "so" for the other
// shared objects (a C library that can also be run names an interpreter and a library
// name), "core" for a core dump.
//
// Left out: bytes after the last section and segment (a self-extracting program's payload,
// a signature appended to a kernel module); more than 65,535 sections or headers in
// extended numbering are read as far as 65,535.
#include <algorithm>
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"
#include "probes/walk_part.h"

namespace vantrelo {
namespace {

constexpr std::uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::uint32_t kNullType = 0;
constexpr std::uint32_t kStringTable = 3;
constexpr std::uint32_t kNoBits = 8;
constexpr std::uint32_t kDynamic = 2;                       // PT_DYNAMIC
constexpr std::uint32_t kLoadableInterpreter = 3;           // PT_INTERP
constexpr std::uint64_t kLibraryName = 14;                  // DT_SONAME
constexpr std::uint64_t kFlags1 = 0x6FFFFFFB;               // DT_FLAGS_1
constexpr std::uint64_t kPositionIndependent = 0x08000000;  // DF_1_PIE
constexpr std::uint32_t kMaxDynamicEntries = 512;
constexpr std::uint32_t kExtendedIndex = 0xFFFF;
// A file of more than this is no program anyone stores in one piece.
constexpr std::uint64_t kMaxFile = std::uint64_t{1} << 36;
constexpr std::uint32_t kMaxHeaders = 65535;

struct Elf {
    bool wide = false;  // 64 bits
    bool big = false;   // big-endian
    std::uint32_t U16(const std::uint8_t* b) const { return big ? LoadBe16(b) : LoadLe16(b); }
    std::uint32_t U32(const std::uint8_t* b) const { return big ? LoadBe32(b) : LoadLe32(b); }
    std::uint64_t U64(const std::uint8_t* b) const {
        return big ? (static_cast<std::uint64_t>(LoadBe32(b)) << 32) | LoadBe32(b + 4)
                   : LoadLe64(b);
    }
    // An address or offset field: 4 bytes wide, or 8.
    std::uint64_t Word(const std::uint8_t* b) const { return wide ? U64(b) : U32(b); }
};

struct Segments {
    bool interpreter = false;
    std::uint64_t dynamic = 0;  // where the dynamic section lies, and its size
    std::uint64_t dynamicSize = 0;
};

// The program headers: the furthest of their segments' bytes in the file, whether one names
// a program interpreter, and where the dynamic section is.
Part WalkSegments(WalkReader& reader, const Elf& elf, std::uint64_t phoff, std::uint32_t phnum,
                  std::uint64_t& end, Segments& segments) {
    const std::uint32_t programEntry = elf.wide ? 56 : 32;
    end = std::max(end, phoff + static_cast<std::uint64_t>(phnum) * programEntry);
    if (end > kMaxFile) return Part::DoesNotHold;
    std::uint8_t entry[56];
    for (std::uint32_t k = 0; k < phnum; ++k) {
        if (!reader.Read(phoff + static_cast<std::uint64_t>(k) * programEntry, entry,
                         programEntry)) {
            return Part::RanOut;
        }
        const std::uint64_t offset = elf.Word(entry + (elf.wide ? 8 : 4));
        const std::uint64_t filesz = elf.Word(entry + (elf.wide ? 32 : 16));
        if (offset >= kMaxFile || filesz >= kMaxFile) return Part::DoesNotHold;
        if (elf.U32(entry) == kLoadableInterpreter) segments.interpreter = true;
        if (elf.U32(entry) == kDynamic) {
            segments.dynamic = offset;
            segments.dynamicSize = filesz;
        }
        if (filesz != 0) end = std::max(end, offset + filesz);
    }
    return Part::Holds;
}

// Whether a shared object that names an interpreter is a program: its dynamic section marks
// it position independent, or names no library.
bool RunsAsProgram(WalkReader& reader, const Elf& elf, const Segments& segments) {
    const std::uint64_t entrySize = elf.wide ? 16 : 8;
    const std::uint64_t entries =
        std::min<std::uint64_t>(segments.dynamicSize / entrySize, kMaxDynamicEntries);
    bool named = false;
    for (std::uint64_t k = 0; k < entries; ++k) {
        std::uint8_t entry[16];
        if (!reader.Read(segments.dynamic + k * entrySize, entry, entrySize)) break;
        const std::uint64_t tag = elf.Word(entry);
        const std::uint64_t value = elf.Word(entry + entrySize / 2);
        if (tag == 0) break;
        if (tag == kFlags1 && (value & kPositionIndependent) != 0) return true;
        if (tag == kLibraryName) named = true;
    }
    return !named;
}

}  // namespace

WalkResult WalkElf(WalkReader& reader) {
    std::uint8_t h[64];
    if (!reader.Read(0, h, 52)) return WalkDoesNotHold();
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0 || (h[4] != 1 && h[4] != 2) ||
        (h[5] != 1 && h[5] != 2) || h[6] != 1) {
        return WalkDoesNotHold();
    }
    for (int k = 9; k < 16; ++k) {
        if (h[k] != 0) return WalkDoesNotHold();
    }
    Elf elf;
    elf.wide = h[4] == 2;
    elf.big = h[5] == 2;
    if (elf.wide && !reader.Read(0, h, 64)) return WalkDoesNotHold();
    const std::uint32_t type = elf.U16(h + 16);
    const std::uint32_t machine = elf.U16(h + 18);
    // objcopy's generic targets write objects of no machine.
    if (type < 1 || type > 4 || (machine == 0 && type != 1) || elf.U32(h + 20) != 1) {
        return WalkDoesNotHold();
    }
    // The offsets of the tables, then the sizes, after the entry point.
    const std::uint8_t* after = h + (elf.wide ? 32 : 28);
    const std::uint64_t phoff = elf.Word(after);
    const std::uint64_t shoff = elf.Word(after + (elf.wide ? 8 : 4));
    const std::uint8_t* sizes = after + (elf.wide ? 20 : 12);
    const std::uint32_t ehsize = elf.U16(sizes);
    const std::uint32_t phentsize = elf.U16(sizes + 2);
    std::uint32_t phnum = elf.U16(sizes + 4);
    const std::uint32_t shentsize = elf.U16(sizes + 6);
    std::uint32_t shnum = elf.U16(sizes + 8);
    std::uint32_t shstrndx = elf.U16(sizes + 10);
    const std::uint32_t header = elf.wide ? 64 : 52;
    const std::uint32_t programEntry = elf.wide ? 56 : 32;
    const std::uint32_t sectionEntry = elf.wide ? 64 : 40;
    if (ehsize != header || phoff >= kMaxFile || shoff >= kMaxFile) return WalkDoesNotHold();
    if ((phnum != 0 && (phentsize != programEntry || phoff < header)) ||
        (phnum == 0 && phoff != 0)) {
        return WalkDoesNotHold();
    }
    if (shoff == 0 ? (shnum != 0 || shstrndx != 0)
                   : (shentsize != sectionEntry || shoff < header)) {
        return WalkDoesNotHold();
    }
    // A type that needs its tables: an object its sections, a program its segments.
    if ((type == 1 && shoff == 0) || ((type == 2 || type == 4) && phnum == 0)) {
        return WalkDoesNotHold();
    }

    std::uint64_t end = header;
    std::uint8_t entry[64];
    // The program headers first, while the bytes the search holds serve them; then the
    // section headers in one block of their own.
    if (phnum > kMaxHeaders) return WalkDoesNotHold();
    Segments segments;
    if (phnum != kExtendedIndex) {
        const Part part = WalkSegments(reader, elf, phoff, phnum, end, segments);
        if (part != Part::Holds) return PartFailed(reader, part);
    }
    if (shoff != 0) {
        // The null section first; in extended numbering it holds the counts that did not fit.
        if (!reader.Read(shoff, entry, sectionEntry)) return reader.RanOut();
        if (shnum == 0) {
            shnum = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(elf.Word(entry + (elf.wide ? 32 : 20)), kMaxHeaders));
        }
        if (shstrndx == kExtendedIndex) shstrndx = elf.U32(entry + (elf.wide ? 40 : 24));
        if (shnum == 0 || shstrndx >= shnum || elf.U32(entry + 4) != kNullType) {
            return WalkDoesNotHold();
        }
        for (std::uint32_t k = 0; k < sectionEntry; ++k) {
            // Only its size, link and info fields may be set.
            const bool counts = elf.wide ? (k >= 32 && k < 48) : (k >= 20 && k < 32);
            if (!counts && entry[k] != 0) return WalkDoesNotHold();
        }
        if (phnum == kExtendedIndex) {
            phnum = std::min(elf.U32(entry + (elf.wide ? 44 : 28)), kMaxHeaders);
            const Part part = WalkSegments(reader, elf, phoff, phnum, end, segments);
            if (part != Part::Holds) return PartFailed(reader, part);
        }
        end = std::max(end, shoff + static_cast<std::uint64_t>(shnum) * sectionEntry);
        if (end > kMaxFile) return WalkDoesNotHold();
        for (std::uint32_t k = 1; k < shnum; ++k) {
            if (!reader.Read(shoff + static_cast<std::uint64_t>(k) * sectionEntry, entry,
                             sectionEntry)) {
                return reader.RanOut();
            }
            const std::uint32_t kind = elf.U32(entry + 4);
            const std::uint64_t offset = elf.Word(entry + (elf.wide ? 24 : 16));
            const std::uint64_t size = elf.Word(entry + (elf.wide ? 32 : 20));
            if (offset >= kMaxFile || size >= kMaxFile) return WalkDoesNotHold();
            if (k == shstrndx && (kind != kStringTable || size == 0)) return WalkDoesNotHold();
            if (kind != kNoBits && kind != kNullType && size != 0) {
                end = std::max(end, offset + size);
            }
        }
    }
    if (end > kMaxFile) return WalkDoesNotHold();

    WalkResult result = reader.EndsAt(end);
    switch (type) {
        case 1:
            result.extension = "o";
            break;
        case 3:
            result.extension =
                segments.interpreter && RunsAsProgram(reader, elf, segments) ? "elf" : "so";
            break;
        case 4:
            result.extension = "core";
            break;
        default:
            result.extension = "elf";
            break;
    }
    return result;
}

}  // namespace vantrelo
