// The ELF and PE walkers on real files made by tests/fixtures/walkers/programs/make_fixtures.sh
// (gcc's and objcopy's objects, libraries and programs of both classes and byte orders;
// mingw-w64's programs, library, driver and EFI application, one signed; Wine's 32-bit
// zlib1.dll) and on the real binaries at hand: each file's exact length from junk around it
// and its type, broken headers refused, files cut by the end of the source, the signatures
// inside real binaries, damaged copies, and the fixtures carved from a tar.
#include "walk_in_place.h"
#include "walker_checks.h"

namespace vantrelo::testing {
namespace {

const std::vector<Named> kNamed = {
    {"tiny.o", WalkElf, "o"},
    {"tiny.so", WalkElf, "so"},
    {"tiny_pie.elf", WalkElf, "elf"},
    {"tiny_fixed.elf", WalkElf, "elf"},
    {"tiny_stripped.elf", WalkElf, "elf"},
    {"data32.o", WalkElf, "o"},
    {"data32_big.o", WalkElf, "o"},
    {"data64_big.o", WalkElf, "o"},
    {"console.exe", WalkPe, "exe"},
    {"symbols.exe", WalkPe, "exe"},  // its COFF symbols and string table end it
    {"signed.exe", WalkPe, "exe"},   // its certificate table ends it
    {"library.dll", WalkPe, "dll"},
    {"wine_zlib1.dll", WalkPe, "dll"},  // PE32; a string table without symbols ends it
    {"driver.sys", WalkPe, "sys"},
    {"application.efi", WalkPe, "efi"},
};

const std::string kElfMagic = {0x7F, 'E', 'L', 'F'};

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

class ProgramWalkersTest : public WalkerChecks {
  protected:
    ProgramWalkersTest() : WalkerChecks("programs") {}
};

TEST_F(ProgramWalkersTest, EachRealFileIsWalkedToItsLastByteAndNamedByItsType) {
    ExpectEachWalkedWholeAndNamed(kNamed);
}

// The real programs and libraries at hand (ELF here, PE where the tests run on Windows)
// walk to their own length, and no signature inside them (a loader's or a tool's text, an
// "MZ" among their bytes) gives a file.
TEST_F(ProgramWalkersTest, RealBinariesWalkToTheirLengthAndTheSignaturesInsideThemGiveNoFile) {
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        const Bytes bytes = ReadBytes(binary);
        ASSERT_GE(bytes.size(), 64u);
        const bool elf = bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
        const bool pe = bytes[0] == 'M' && bytes[1] == 'Z';
        const std::vector<std::uint64_t> own = {0};
        const std::vector<std::uint64_t> none;
        EXPECT_EQ(FilesAtTags(binary, kElfMagic, 0, WalkElf), elf ? own : none);
        EXPECT_EQ(FilesAtTags(binary, "MZ", 0, WalkPe), pe ? own : none);
        const WalkResult whole = Walk(Between(100, bytes, 100), 100, elf ? WalkElf : WalkPe);
        EXPECT_EQ(whole.status, WalkStatus::Holds);
        EXPECT_EQ(whole.size, bytes.size());
    }
}

// The C library names an interpreter, as a program does, since it can be run; its library
// name says what it is.
TEST_F(ProgramWalkersTest, ALibraryThatCanBeRunIsNamedALibrary) {
    int libraries = 0;
    for (const char* path :
         {"/lib/x86_64-linux-gnu/libc.so.6", "/lib/aarch64-linux-gnu/libc.so.6"}) {
        if (!std::filesystem::exists(path)) continue;
        const WalkResult result = Walk(Between(10, ReadBytes(path), 10), 10, WalkElf);
        EXPECT_EQ(result.status, WalkStatus::Holds);
        ASSERT_NE(result.extension, nullptr);
        EXPECT_STREQ(result.extension, "so");
        ++libraries;
    }
    if (libraries == 0) GTEST_SKIP() << "no C library where it was looked for";
}

// A symbol table pointer that a tool left behind after stripping (far past the sections)
// names nothing: the program ends where its sections do, not at the end of the source.
TEST_F(ProgramWalkersTest, AStaleSymbolPointerNamesNothing) {
    Bytes exe = Fixture("console.exe");
    const std::size_t pe = Le32(exe, 0x3C);
    ASSERT_EQ(Le32(exe, pe + 12), 0u);
    exe[pe + 15] = 0x10;  // 256 MiB in
    const WalkResult result = Walk(Between(40, exe, 5000), 40, WalkPe);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, exe.size());
}

TEST_F(ProgramWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes exe = Fixture("console.exe");
    const std::size_t pe = Le32(exe, 0x3C);
    const std::size_t optional = pe + 24;
    const std::size_t sections = optional + (exe[pe + 20] | (exe[pe + 21] << 8));
    const Bytes elf = Fixture("tiny.so");
    std::size_t shoff = 0;
    for (int k = 7; k >= 0; --k) shoff = (shoff << 8) | elf[40 + k];
    ExpectBrokenGiveNoFile({
        {"elf: class 3", "tiny.so", {{4, 3}}, WalkElf},
        {"elf: byte order 0", "tiny.so", {{5, 0}}, WalkElf},
        {"elf: version 2", "tiny.so", {{6, 2}}, WalkElf},
        {"elf: padding not zero", "tiny.so", {{12, 1}}, WalkElf},
        {"elf: file type 7", "tiny.so", {{16, 7}}, WalkElf},
        {"elf: no machine for a library", "tiny.so", {{18, 0}, {19, 0}}, WalkElf},
        {"elf: a header size of 32-bit files", "tiny.so", {{52, 52}}, WalkElf},
        {"elf: program headers of 32 bytes", "tiny.so", {{54, 32}}, WalkElf},
        {"elf: the string table's index past the sections", "tiny.so", {{62, 0xF0}}, WalkElf},
        {"elf: the null section not null", "tiny.so", {{shoff + 4, 1}}, WalkElf},
        {"elf: a 32-bit object's version 0", "data32.o", {{20, 0}}, WalkElf},
        {"pe: no PE signature", "console.exe", {{pe + 1, 'F'}}, WalkPe},
        {"pe: the signature's pointer in the DOS header", "console.exe", {{0x3C, 0x20}}, WalkPe},
        {"pe: an unknown machine", "console.exe", {{pe + 4, 0x99}}, WalkPe},
        {"pe: no sections", "console.exe", {{pe + 6, 0}, {pe + 7, 0}}, WalkPe},
        {"pe: not an executable image", "console.exe", {{pe + 22, 0}}, WalkPe},
        {"pe: optional header magic 0x30B", "console.exe", {{optional + 1, 3}}, WalkPe},
        {"pe: a file alignment of 0x300", "console.exe", {{optional + 37, 3}}, WalkPe},
        {"pe: section alignment under the file's",
         "console.exe",
         {{optional + 32, 0}, {optional + 33, 1}, {optional + 34, 0}},
         WalkPe},
        {"pe: a section name of control bytes", "console.exe", {{sections, 0x01}}, WalkPe},
    });
}

TEST_F(ProgramWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    ExpectCutFilesGiveTheRest(WalkedOf(kNamed), 40);
}

TEST_F(ProgramWalkersTest, StraySignaturesInRandomBytesGiveNoFile) {
    const Bytes exe = Fixture("console.exe");
    const Bytes so = Fixture("tiny.so");
    ExpectStraysGiveNoFile({
        {"elf: the identification", {{0, {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0}}}, WalkElf},
        // A real header over random tables.
        {"elf: a real header", {{0, Bytes(so.begin(), so.begin() + 64)}}, WalkElf},
        {"pe: MZ", {{0, {'M', 'Z'}}}, WalkPe},
        {"pe: a real DOS header and PE header over random sections",
         {{0, Bytes(exe.begin(), exe.begin() + static_cast<long>(Le32(exe, 0x3C) + 24 + 240))}},
         WalkPe},
    });
}

TEST_F(ProgramWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(WalkedOf(kNamed), 2037, 512);
}

TEST(ProgramCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    // Each named by what its walk finds it to be (the rows' detected names).
    ExpectCarvedFromTar("programs", "programs.tar", "elf,exe",
                        {{"elf", {"tiny_fixed.elf", "tiny_pie.elf", "tiny_stripped.elf"}},
                         {"o", {"data32.o", "data32_big.o", "data64_big.o", "tiny.o"}},
                         {"so", {"tiny.so"}},
                         {"exe", {"console.exe", "signed.exe", "symbols.exe"}},
                         {"dll", {"library.dll", "wine_zlib1.dll"}},
                         {"sys", {"driver.sys"}},
                         {"efi", {"application.efi"}}});
}

}  // namespace
}  // namespace vantrelo::testing
