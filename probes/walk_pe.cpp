// PE (Windows programs, libraries and drivers, EFI images): the DOS header's pointer to the
// PE signature (64 bytes to 16 KiB in), a COFF header of a known machine with 1 to 96
// sections, an optional header of PE32 or PE32+ whose size holds its data directories, file
// and section alignments that are powers of two, a known subsystem, and section headers
// whose raw data lies after the headers. The file's end is the furthest of the headers, each
// section's raw data, the COFF symbol table with its string table (programs that were not
// stripped), the debug data the debug directory places outside the sections, and the
// certificate table (an Authenticode signature, appended after the sections).
//
// The file's type, for its name: the one its export directory names the module by (its
// own file name as linked), else "efi" for an EFI image (its subsystem), "sys" for a native
// driver or a library that imports the kernel, "dll" for another library (its
// characteristics), "exe" for the rest.
//
// Left out: an MZ program without a PE header (DOS programs: nothing in them gives their
// end beside a size that covers only what DOS loads) gives no file; bytes after the last
// section that no header names (an installer's or a self-extracting archive's payload
// appended without a signature) are not part of the file.
#include <algorithm>
#include <cstring>

#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint32_t kMinPeOffset = 0x40;
constexpr std::uint32_t kMaxPeOffset = 0x4000;
constexpr std::uint32_t kCoffHeader = 24;  // with the signature
constexpr std::uint32_t kSectionHeader = 40;
constexpr std::uint32_t kMaxSections = 96;
constexpr std::uint32_t kPe32 = 0x10B;
constexpr std::uint32_t kPe32Plus = 0x20B;
constexpr std::uint32_t kDllFlag = 0x2000;
constexpr std::uint32_t kExportDirectory = 0;
constexpr std::uint32_t kImportDirectory = 1;
constexpr std::uint32_t kCertificateDirectory = 4;
constexpr std::uint32_t kDebugDirectory = 6;
constexpr std::uint32_t kDebugEntry = 28;
constexpr std::uint32_t kMaxDebugEntries = 64;
constexpr std::uint64_t kMaxFile = std::uint64_t{1} << 36;
// How far past the sections the COFF symbols may start (the alignment of the last one), how
// many there may be, and how long their string table may be.
constexpr std::uint64_t kMaxSymbolGap = 65536;
constexpr std::uint32_t kMaxSymbols = 1u << 24;
constexpr std::uint32_t kMaxStrings = 1u << 28;

bool KnownMachine(std::uint32_t machine) {
    switch (machine) {
        case 0x014C:  // i386
        case 0x8664:  // x86-64
        case 0x01C0:  // ARM
        case 0x01C2:  // Thumb
        case 0x01C4:  // ARMv7 Thumb-2
        case 0xAA64:  // ARM64
        case 0xA641:  // ARM64EC
        case 0x0200:  // Itanium
        case 0x0EBC:  // EFI byte code
        case 0x5032:  // RISC-V 32
        case 0x5064:  // RISC-V 64
        case 0x6264:  // LoongArch 64
        case 0x0166:  // MIPS
        case 0x0169:  // MIPS WCE
        case 0x01F0:  // PowerPC
        case 0x01F1:  // PowerPC with FPU
        case 0x01A2:  // SH3
        case 0x01A6:  // SH4
        case 0x0184:  // Alpha
            return true;
        default:
            return false;
    }
}

bool PowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// A section name: printable ASCII, then NUL padding.
bool PlausibleName(const std::uint8_t* name) {
    int k = 0;
    while (k < 8 && name[k] >= 0x20 && name[k] < 0x7F) ++k;
    if (k == 0) return false;
    for (; k < 8; ++k) {
        if (name[k] != 0) return false;
    }
    return true;
}

// Where the address rva lies in the file, by the section table at table; 0 when no
// section's raw data holds it.
std::uint64_t FileOffsetOf(WalkReader& reader, std::uint64_t table, std::uint32_t sections,
                           std::uint32_t rva) {
    for (std::uint32_t k = 0; k < sections; ++k) {
        std::uint8_t s[kSectionHeader];
        if (!reader.Read(table + k * kSectionHeader, s, sizeof s)) return 0;
        const std::uint32_t virtualAddress = LoadLe32(s + 12);
        const std::uint32_t rawSize = LoadLe32(s + 16);
        if (rva >= virtualAddress && rva - virtualAddress < rawSize) {
            return std::uint64_t{LoadLe32(s + 20)} + (rva - virtualAddress);
        }
    }
    return 0;
}

// Whether the import directory at rva names the kernel (ntoskrnl.exe): a driver built as a
// library for another subsystem, as Wine builds some of its own.
bool ImportsTheKernel(WalkReader& reader, std::uint64_t table, std::uint32_t sections,
                      std::uint32_t rva) {
    const std::uint64_t imports = rva != 0 ? FileOffsetOf(reader, table, sections, rva) : 0;
    if (imports == 0) return false;
    constexpr std::uint32_t kMostImports = 64;
    for (std::uint32_t k = 0; k < kMostImports; ++k) {
        std::uint8_t d[20];
        if (!reader.Read(imports + 20ull * k, d, sizeof d)) return false;
        const std::uint32_t nameRva = LoadLe32(d + 12);
        if (nameRva == 0) return false;
        const std::uint64_t name = FileOffsetOf(reader, table, sections, nameRva);
        char text[13] = {};
        if (name == 0 || !reader.Read(name, text, sizeof text)) continue;
        for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        if (std::memcmp(text, "ntoskrnl.exe", sizeof text) == 0) return true;
    }
    return false;
}

// The type the export directory at rva names the module by (its own file name, as linked:
// "cng.sys", "KERNEL32.dll"), when that is one of the types here; null otherwise.
const char* ExportedType(WalkReader& reader, std::uint64_t table, std::uint32_t sections,
                         std::uint32_t rva) {
    const std::uint64_t exports = rva != 0 ? FileOffsetOf(reader, table, sections, rva) : 0;
    std::uint32_t nameRva = 0;
    if (exports == 0 || !reader.U32Le(exports + 12, nameRva) || nameRva == 0) return nullptr;
    const std::uint64_t name = FileOffsetOf(reader, table, sections, nameRva);
    char text[64] = {};
    if (name == 0 || !reader.Read(name, text, sizeof text - 1)) return nullptr;
    const char* dot = std::strrchr(text, '.');
    if (dot == nullptr) return nullptr;
    char type[5] = {};
    for (std::size_t k = 0; k < 4 && dot[1 + k] != '\0'; ++k) {
        const char c = dot[1 + k];
        type[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    if (dot[1] == '\0' || std::strlen(dot + 1) > 3) return nullptr;
    for (const char* known : {"exe", "dll", "sys", "efi"}) {
        if (std::strcmp(type, known) == 0) return known;
    }
    return nullptr;
}

}  // namespace

WalkResult WalkPe(WalkReader& reader) {
    std::uint8_t dos[64];
    if (!reader.Read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') {
        return WalkDoesNotHold();
    }
    const std::uint32_t peOffset = LoadLe32(dos + 0x3C);
    if (peOffset < kMinPeOffset || peOffset > kMaxPeOffset) return WalkDoesNotHold();
    std::uint8_t h[kCoffHeader + 240];
    if (!reader.Read(peOffset, h, kCoffHeader + 2)) return reader.RanOut();
    if (std::memcmp(h, "PE\0\0", 4) != 0) return WalkDoesNotHold();
    const std::uint32_t machine = LoadLe16(h + 4);
    const std::uint32_t sections = LoadLe16(h + 6);
    const std::uint32_t symbolTable = LoadLe32(h + 12);
    const std::uint32_t symbols = LoadLe32(h + 16);
    const std::uint32_t optionalSize = LoadLe16(h + 20);
    const std::uint32_t characteristics = LoadLe16(h + 22);
    const std::uint32_t magic = LoadLe16(h + 24);
    if (!KnownMachine(machine) || sections == 0 || sections > kMaxSections ||
        (magic != kPe32 && magic != kPe32Plus) || (characteristics & 0x0002) == 0) {
        return WalkDoesNotHold();
    }
    // The fixed fields, then the data directories.
    const std::uint32_t directories = magic == kPe32 ? 96 : 112;
    if (optionalSize < directories || optionalSize > 240) return WalkDoesNotHold();
    if (!reader.Read(peOffset, h, kCoffHeader + optionalSize)) return reader.RanOut();
    const std::uint8_t* o = h + kCoffHeader;
    const std::uint32_t sectionAlignment = LoadLe32(o + 32);
    const std::uint32_t fileAlignment = LoadLe32(o + 36);
    const std::uint32_t headersSize = LoadLe32(o + 60);
    const std::uint32_t subsystem = LoadLe16(o + 68);
    const std::uint32_t rvaCount = LoadLe32(o + directories - 4);
    if (!PowerOfTwo(fileAlignment) || fileAlignment > 65536 || !PowerOfTwo(sectionAlignment) ||
        sectionAlignment < fileAlignment || subsystem > 17 ||
        rvaCount > (optionalSize - directories) / 8 || headersSize == 0) {
        return WalkDoesNotHold();
    }
    auto directory = [&](std::uint32_t index, std::uint32_t& address, std::uint32_t& size) {
        address = size = 0;
        if (index >= rvaCount) return;
        address = LoadLe32(o + directories + 8 * index);
        size = LoadLe32(o + directories + 8 * index + 4);
    };

    const std::uint64_t table = std::uint64_t{peOffset} + kCoffHeader + optionalSize;
    std::uint64_t end = std::max<std::uint64_t>(headersSize, table + sections * kSectionHeader);
    std::uint32_t debugAddress = 0;
    std::uint32_t debugSize = 0;
    directory(kDebugDirectory, debugAddress, debugSize);
    std::uint64_t debugOffset = 0;
    for (std::uint32_t k = 0; k < sections; ++k) {
        std::uint8_t s[kSectionHeader];
        if (!reader.Read(table + k * kSectionHeader, s, sizeof s)) return reader.RanOut();
        const std::uint32_t virtualSize = LoadLe32(s + 8);
        const std::uint32_t virtualAddress = LoadLe32(s + 12);
        const std::uint32_t rawSize = LoadLe32(s + 16);
        const std::uint32_t rawOffset = LoadLe32(s + 20);
        if (!PlausibleName(s) && s[0] != '/') return WalkDoesNotHold();
        if (rawSize == 0) continue;
        if (rawOffset < table) return WalkDoesNotHold();
        end = std::max<std::uint64_t>(end, std::uint64_t{rawOffset} + rawSize);
        if (debugSize != 0 && debugAddress >= virtualAddress &&
            debugAddress - virtualAddress < std::min(rawSize, std::max(virtualSize, rawSize))) {
            debugOffset = std::uint64_t{rawOffset} + (debugAddress - virtualAddress);
        }
    }
    // Debug data that lies outside every section.
    if (debugOffset != 0) {
        const std::uint32_t entries = std::min(debugSize / kDebugEntry, kMaxDebugEntries);
        for (std::uint32_t k = 0; k < entries; ++k) {
            std::uint8_t d[kDebugEntry];
            if (!reader.Read(debugOffset + k * kDebugEntry, d, sizeof d)) return reader.RanOut();
            const std::uint32_t size = LoadLe32(d + 16);
            const std::uint32_t at = LoadLe32(d + 24);
            if (size != 0 && at != 0) end = std::max<std::uint64_t>(end, std::uint64_t{at} + size);
        }
    }
    // The COFF symbols and the string table after them, whose first four bytes are its size
    // (a stripped library may keep the table alone, for its long section names). They follow
    // the sections; a pointer elsewhere is one a tool left behind, and names nothing.
    const std::uint64_t sectionsEnd = end;
    if (symbolTable >= sectionsEnd && symbolTable - sectionsEnd <= kMaxSymbolGap &&
        symbols <= kMaxSymbols) {
        const std::uint64_t strings = std::uint64_t{symbolTable} + std::uint64_t{symbols} * 18;
        std::uint32_t stringsSize = 0;
        if (!reader.U32Le(strings, stringsSize)) return reader.RanOut();
        if (stringsSize < 4) stringsSize = 4;
        if (stringsSize <= kMaxStrings) end = std::max<std::uint64_t>(end, strings + stringsSize);
    }
    // The certificate table's address is an offset in the file.
    std::uint32_t certificates = 0;
    std::uint32_t certificatesSize = 0;
    directory(kCertificateDirectory, certificates, certificatesSize);
    if (certificates != 0 && certificatesSize != 0) {
        if (certificates < table) return WalkDoesNotHold();
        end = std::max<std::uint64_t>(end, std::uint64_t{certificates} + certificatesSize);
    }
    if (end > kMaxFile) return WalkDoesNotHold();

    WalkResult result = reader.EndsAt(end);
    std::uint32_t exportAddress = 0;
    std::uint32_t exportSize = 0;
    directory(kExportDirectory, exportAddress, exportSize);
    if (const char* named = ExportedType(reader, table, sections, exportAddress)) {
        result.extension = named;
    } else if (subsystem >= 10 && subsystem <= 13) {
        result.extension = "efi";
    } else if (subsystem == 1) {
        result.extension = "sys";
    } else if ((characteristics & kDllFlag) != 0) {
        std::uint32_t importAddress = 0;
        std::uint32_t importSize = 0;
        directory(kImportDirectory, importAddress, importSize);
        result.extension = ImportsTheKernel(reader, table, sections, importAddress) ? "sys" : "dll";
    } else {
        result.extension = "exe";
    }
    return result;
}

}  // namespace vantrelo
