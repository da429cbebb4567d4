// The scan loop: windows and their edges, every position, kinds in row order, progress,
// Cancel, and the failures that end a search.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/globals.h"
#include "core/messages.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

// Ten fixed bytes, none 00, followed by a 32-bit size field.
const Bytes kTen = {0x13, 0x57, 0x9B, 0xDF, 0x24, 0x68, 0xAC, 0xE0, 0x35, 0x79};
// The bytes of kTen again in the catalogue's notation: change one and the other must follow, or
// the planted data stops matching the signature.
const std::string kTenText = "13 57 9B DF 24 68 AC E0 35 79";

// The size field lies at offset 10, right behind the signature, so 14 is the smallest size that
// covers both. The sections that use these bytes pass "10" for that reason.
Bytes TenWithSize(std::uint32_t size) {
    return Concat({kTen, LittleEndian32(size)});
}

using ScanLoopTest = SearchTest;

// One placement of the 14 planted bytes. Windows start at multiples of 65,535, so the first covers
// 0 to 65,534 and the second 65,535 to 131,069. A signature at 65,525 ends on the first window's
// last byte, and one at 65,530 has five bytes on either side of the edge.
struct EdgeCase {
    const char* what;
    std::size_t sourceLength;
    std::size_t offset;
    // False for the one case at 69,992 of 70,000: eight signature bytes fit, and the last two, 35
    // 79, would have to match the 00 read past the end.
    bool found;
};

TEST_F(ScanLoopTest, TenFixedBytesAroundTheWindowEdge) {
    // A signature that begins in a window's last nine bytes is found where it lies: the
    // match test sees the source's own bytes past the window, as the next window reads them.
    const EdgeCase cases[] = {
        {"wholly inside the first window", 200000, 1000, true},
        {"crossing into the second window", 200000, 65530, true},
        {"its first byte the window's last", 200000, 65534, true},
        {"its last byte the window's last", 200000, 65525, true},
        {"at the second window's start", 200000, 65535, true},
        {"crossing the second window's end", 200000, 131065, true},
        {"ending at the source's last byte", 70000, 69986, true},
        {"running past the source's end", 70000, 69992, false},
    };
    LoadCatalogue(Section("ZZZ", "Other", kTenText, "10"));
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A name already taken is skipped in the numbering, so without an empty destination the
        // next case would write File0002.zzz, and the comparison below could read an earlier
        // case's file.
        std::filesystem::remove_all(destination);
        std::filesystem::create_directory(destination);
        const Bytes laid = Lay(c.sourceLength, {{c.offset, TenWithSize(14)}});
        WriteBytes(source, laid);
        host.SelectAll();
        EXPECT_EQ(Run(), 0);
        // The count is per search: each found case expects 1, however many the cases before it
        // found.
        EXPECT_EQ(g_filesFound, c.found ? 1 : 0);
        if (c.found) {
            // The cap keeps the slice inside the source. At 69,986 exactly 14 bytes are left, so
            // that file ends with the source.
            const std::size_t size = std::min<std::size_t>(14, c.sourceLength - c.offset);
            EXPECT_EQ(Output("File0001.zzz"),
                      Bytes(laid.begin() + static_cast<long>(c.offset),
                            laid.begin() + static_cast<long>(c.offset + size)));
        }
    }
}

TEST_F(ScanLoopTest, AShortLastWindowIsNotSearched) {
    // Two fixed bytes and eight wildcards: at 65,530 the wildcards may lie in the next
    // window; at 65,536 the hit lies in a last window of 5 bytes, which is not searched.
    LoadCatalogue(Section("ZZZ", "Other", "41 42", "--"));
    host.SelectAll();
    // The second window starts at 65,535 and holds the 5 bytes up to 65,539. Were it searched, the
    // hit at 65,536 would add a File0002.zzz of 4 bytes.
    WriteBytes(source, Lay(65540, {{65530, {0x41, 0x42}}, {65536, {0x41, 0x42}}}));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"File0001.zzz"});
    EXPECT_EQ(Output("File0001.zzz").size(), 10u);  // the rest of the source
}

TEST_F(ScanLoopTest, SourcesUnderTenBytesAreNotSearched) {
    LoadCatalogue(Section("ZZZ", "Other", "41 42", "--"));
    host.SelectAll();
    for (std::size_t length = 2; length <= 10; ++length) {
        SCOPED_TRACE(length);
        WriteBytes(source, Lay(length, {{0, {0x41, 0x42}}}));
        EXPECT_EQ(Run(), 0);
        // Ten bytes, the length of a full signature, is the shortest window searched, even though
        // this signature fixes just two of them. The shorter lengths write nothing, so the
        // destination needs no clearing between rounds.
        EXPECT_EQ(g_filesFound, length == 10 ? 1 : 0);
    }
}

TEST_F(ScanLoopTest, BytesPastTheDataCountAsZero) {
    // Bytes 8 and 9 of the signature are 00: eight bytes before the end they lie past the
    // source, and still match.
    LoadCatalogue(Section("ZZZ", "Other", "31 32 33 34 35 36 37 38 00 00", "--"));
    host.SelectAll();
    WriteBytes(source, Lay(40, {{32, {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38}}}));
    EXPECT_EQ(Run(), 0);
    // With no size field the file runs to the source's end: 40 - 32 = 8 bytes. The two 00 that
    // completed the match are not copied.
    EXPECT_EQ(Output("File0001.zzz").size(), 8u);
}

TEST_F(ScanLoopTest, EveryPositionIsTestedOverlapsIncluded) {
    LoadCatalogue(Section("ZZZ", "Other", "41 41", "--"));
    host.SelectAll();
    // Five 41 at 10 to 14 make four overlapping pairs, starting at 10, 11, 12 and 13. Each file
    // runs to the source's end, hence 10 bytes for the first and 7 for the fourth.
    WriteBytes(source, Lay(20, {{10, {0x41, 0x41, 0x41, 0x41, 0x41}}}));
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(Outputs().size(), 4u);
    EXPECT_EQ(Output("File0001.zzz").size(), 10u);
    EXPECT_EQ(Output("File0004.zzz").size(), 7u);
}

TEST_F(ScanLoopTest, AHitInsideAnExtractedFileGivesAFileOfItsOwn) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2"));
    host.SelectAll();
    // Both size fields must equal the real lengths for the outputs to compare equal: 2 + 4 + 10 =
    // 16 here, and 2 + 4 + 10 + 16 + 12 = 44 for the outer one. The inner hit lies at 30 + 16 =
    // 46, after the outer, and so takes the second number.
    Bytes inner = Concat({{0x42, 0x4D}, LittleEndian32(16), Bytes(10, 0x22)});
    Bytes outer =
        Concat({{0x42, 0x4D}, LittleEndian32(44), Bytes(10, 0x33), inner, Bytes(12, 0x44)});
    WriteBytes(source, Lay(100, {{30, outer}}));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Output("File0001.bmp"), outer);
    EXPECT_EQ(Output("File0002.bmp"), inner);
}

TEST_F(ScanLoopTest, KindsRunInRowOrderEachWithItsOwnNumbering) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") +
                  Section("WAV", "Audio", "52 49 46 46 -- -- -- -- 57 41", "4") +
                  Section("MID", "Audio", "4D 54 68 64", "--"));
    // The rows are given in reverse and the sound lies before the bitmap in the source, so neither
    // selection order nor source order could pass for row order. MID stays unselected, and its
    // planted bytes must give no file.
    host.SelectOnly({1, 0});
    // A wav size field leaves out the first 8 bytes: 12 + 8 = 20, the whole length laid here.
    Bytes wav = Concat(
        {{0x52, 0x49, 0x46, 0x46}, LittleEndian32(12), {0x57, 0x41, 0x56, 0x45}, Bytes(8, 0x01)});
    Bytes bmp = Concat({{0x42, 0x4D}, LittleEndian32(12), Bytes(6, 0x02)});
    WriteBytes(source, Lay(300, {{10, wav}, {100, bmp}, {200, {0x4D, 0x54, 0x68, 0x64}}}));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"File0001.bmp", "File0001.wav"}));
    EXPECT_EQ(host.statuses,
              (std::vector<std::string>{"Searching *.BMP files...", "Searching *.WAV files..."}));
    EXPECT_EQ(Output("File0001.wav"), wav);
    EXPECT_EQ(g_filesFound, 2);
}

TEST_F(ScanLoopTest, AnInvalidKindStopsTheSearchAfterEarlierKindsKeptTheirFiles) {
    // The [ANY] section has no signature, which makes it invalid. It sits between two good kinds:
    // the one before must keep its file, and the MID bytes at 50 would show up as an output if the
    // search went on.
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") + "[ANY]\ntype=Other\n\n" +
                  Section("MID", "Audio", "4D 54 68 64", "--"));
    host.SelectAll();
    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, LittleEndian32(8)})},
                                 {50, {0x4D, 0x54, 0x68, 0x64}}}));
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"File0001.bmp"});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kInvalidFormatDefinition});
    EXPECT_EQ(host.messages[0].title, kTitleError);
    // The invalid kind fails before its own status is shown.
    EXPECT_EQ(host.statuses, std::vector<std::string>{"Searching *.BMP files..."});
}

TEST_F(ScanLoopTest, AnUnknownStructureStopsTheSearchNamingTheKindAndTheValue) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") +
                  Section("PNG", "Graphics", "89 50 4E 47", "--") + "structure=PNGX\n\n" +
                  Section("MID", "Audio", "4D 54 68 64", "--"));
    host.SelectAll();
    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, LittleEndian32(8)})},
                                 {50, {0x4D, 0x54, 0x68, 0x64}}}));
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"File0001.bmp"});
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("[PNG]"), std::string::npos) << host.messages[0].text;
    EXPECT_NE(host.messages[0].text.find("'PNGX'"), std::string::npos) << host.messages[0].text;
    // The search is case-sensitive, so neither [PNG] nor 'PNGX' can satisfy it: the message must
    // also contain the lower-case structure name.
    EXPECT_NE(host.messages[0].text.find("png"), std::string::npos) << host.messages[0].text;
    EXPECT_EQ(host.messages[0].title, kTitleError);
}

// A hit whose structure does not hold gives its number back without creating a file: the
// destination's modification time shows it, where a size-0 hit creates a file and deletes it.
TEST_F(ScanLoopTest, AHitWhoseStructureDoesNotHoldTouchesNothingInTheDestination) {
    // A PNG goes on with 0D 0A 1A 0A after these four bytes. The 00 here break the structure for
    // the walk, and without the walk they lead to a size of 0.
    WriteBytes(source, Lay(200, {{10, {0x89, 0x50, 0x4E, 0x47, 0, 0, 0, 0}}}));
    // Whole seconds, which every file system keeps exactly.
    const auto old = std::chrono::floor<std::chrono::seconds>(
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    for (const bool walked : {true, false}) {
        SCOPED_TRACE(walked ? "walked" : "estimated");
        LoadCatalogue(Section("PNG", "Graphics", "89 50 4E 47", "--") +
                      (walked ? "structure=png\n" : ""));
        host.SelectAll();
        SetLastWriteTime(destination, old);
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(Outputs().empty());
        EXPECT_EQ(g_filesFound, 0);
        // Equal when walked, different when estimated. Creating and deleting a file moves the
        // directory's time to about now, a full day from the old one, so a coarse clock cannot
        // hide it.
        EXPECT_EQ(std::filesystem::last_write_time(destination) == old, walked);
    }
}

TEST_F(ScanLoopTest, AnEmptySourceShowsTheKindAndGoesOnWithTheNext) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") + Section("WAV", "Audio", "52", "4"));
    host.SelectAll();
    WriteBytes(source, {});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(host.statuses.size(), 2u);
    // Progress is shown per window and an empty source has none. It is not a failure either, so no
    // message appears.
    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ScanLoopTest, ProgressShowsTheShareBeforeEachWindow) {
    LoadCatalogue(Section("ZZZ", "Other", kTenText, "10"));
    host.SelectAll();
    // All 00, so nothing matches and no copy adds pumps of its own: the 16 pumps are the 16
    // windows, the last starting at 983,025. Shares round down, 6.55 to 6 and 13.1 to 13, and the
    // last shown is 98, not 100.
    WriteBytes(source, Bytes(1000000, 0));
    EXPECT_EQ(Run(), 0);
    std::vector<int> expected;
    for (std::uint64_t start = 0; start < 1000000; start += 65535) {
        expected.push_back(static_cast<int>(start * 100 / 1000000));
    }
    EXPECT_EQ(host.progress, expected);
    EXPECT_EQ(host.progress[1], 6);
    EXPECT_EQ(host.progress[2], 13);
    EXPECT_EQ(host.pumps, 16);
}

TEST_F(ScanLoopTest, AnUnreadableSourceIsReportedWithoutSettingTheStopFlag) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") + Section("WAV", "Audio", "52", "4"));
    host.SelectAll();
    // A path that does not exist, and a directory, which cannot be read as a file.
    for (const char* name : {"missing.bin", "."}) {
        SCOPED_TRACE(name);
        host.messages.clear();
        source = dir / name;
        EXPECT_TRUE(StorePathUnits(source, g_sourcePath));
        EXPECT_TRUE(StorePathUnits(destination, g_destinationPath));
        g_stopRequested = 0;
        // Called directly, so that the flag can be checked as the scan leaves it. Two kinds are
        // selected but one message is expected: the first failed read ends the search.
        EXPECT_EQ(ScanSelectedFormats(host, g_sourcePath, g_destinationPath), 1);
        EXPECT_EQ(g_stopRequested, 0);
        ASSERT_EQ(MessageTexts(), std::vector<std::string>{kCouldNotReadSource});
        EXPECT_EQ(host.messages[0].title, kTitleProgram);
        EXPECT_EQ(host.messages[0].owner, MessageOwner::Dialog);
    }
}

TEST_F(ScanLoopTest, CancelBeforeAWindowStillSearchesItWithEachCopyCutAfterOneBlock) {
    LoadCatalogue(Section("ZZZ", "Other", kTenText, "10") + Section("YYY", "Other", "77", "--"));
    host.SelectAll();
    // The first two hits lie in the first window and ask for more than one block, so a cut at
    // 65,535 bytes shows in both. The third lies in the second window, which is no longer read.
    WriteBytes(source, Lay(300000, {{100, TenWithSize(200000)},
                                    {1000, TenWithSize(90000)},
                                    {70000, TenWithSize(50)}}));
    host.onPump = [](int pump) {
        if (pump == 1) g_stopRequested = 1;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"File0001.zzz", "File0002.zzz"}));
    EXPECT_EQ(Output("File0001.zzz").size(), 65535u);
    EXPECT_EQ(Output("File0002.zzz").size(), 65535u);
    EXPECT_EQ(g_filesFound, 2);
    EXPECT_EQ(host.statuses.size(), 1u);  // the second kind is passed over
}

TEST_F(ScanLoopTest, CancelDuringACopyEndsItAfterTheBlockThatFollows) {
    LoadCatalogue(Section("ZZZ", "Other", kTenText, "10"));
    host.SelectAll();
    Bytes bytes = Lay(1100000, {{10, TenWithSize(1000000)}});
    WriteBytes(source, bytes);
    // Pump 1 is before the first window; pumps 2, 3, ... before each copied block.
    host.onPump = [](int pump) {
        // Pump 3 comes before the second block, which is still copied, so the file ends at 2 *
        // 65,535 = 131,070 of its 1,000,000 bytes.
        if (pump == 3) g_stopRequested = 1;
    };
    EXPECT_EQ(Run(), 0);
    Bytes expected(bytes.begin() + 10, bytes.begin() + 10 + 2 * 65535);
    EXPECT_EQ(Output("File0001.zzz"), expected);
    EXPECT_EQ(g_filesFound, 1);
    // The first window's share alone: after the cut copy no further window is begun.
    EXPECT_EQ(host.progress, std::vector<int>{0});
}

}  // namespace
}  // namespace vantrelo::testing
