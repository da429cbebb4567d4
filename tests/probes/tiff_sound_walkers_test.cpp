// The TIFF, DDS, RIFF, AU, AIFF, VOC and MIDI walkers on real files made by
// tests/fixtures/walkers/tiff_sound/make_fixtures.sh: each file's exact length among other
// bytes, broken headers and stray signatures that must give no file, files cut short by the
// end of the source, and the whole container carved through vantrelo-cli.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include "probe_hit.h"
#include "support/run_program.h"
#include "walker_fixtures.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kFixtures =
    std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "tiff_sound";

Bytes Fixture(const char* name) {
    return WalkerFixture("tiff_sound", name);
}

// A row for both the whole-file test and the carving test. kind names a catalogue row and not a
// file ending: bigendian.tif is carved by tifm, which writes .tif files.
struct RealFile {
    const char* name;
    StructureWalker walker;
    const char* kind;  // the shipped catalogue's row that carves it; nullptr: none
};

// The kinds here are nine, counting tif and tifm apart, and the carving test checks for that
// number. A file of a new kind therefore needs that count raised and the file put into
// container.tar.
const RealFile kRealFiles[] = {
    {"single.tif", WalkTiff, "tif"},
    {"multipage.tif", WalkTiff, "tif"},
    {"bigendian.tif", WalkTiff, "tifm"},
    {"tiled.tif", WalkTiff, "tif"},
    {"sub_ifds.tif", WalkTiff, "tif"},
    {"strips.tif", WalkTiff, "tif"},
    {"dxt1.dds", WalkDds, "dds"},
    {"dxt5_mipmapped.dds", WalkDds, "dds"},
    {"rgb_mipmapped.dds", WalkDds, "dds"},
    {"odd_size.dds", WalkDds, "dds"},
    {"dx10_bc7_array.dds", WalkDds, "dds"},
    {"dx10_cube.dds", WalkDds, "dds"},
    {"dxt1_cube.dds", WalkDds, "dds"},
    {"tone.wav", WalkRiff, "wav"},
    {"tone_ffmpeg.wav", WalkRiff, "wav"},
    {"odd_size.wav", WalkRiff, "wav"},
    {"clip.avi", WalkRiff, "avi"},
    {"picture.webp", WalkRiff, nullptr},
    {"tone.au", WalkAu, "au"},
    {"mulaw.au", WalkAu, "au"},
    {"tone_ffmpeg.au", WalkAu, "au"},
    {"tone.aif", WalkAiff, "aif"},
    {"tone.aifc", WalkAiff, "aif"},
    {"tone_ffmpeg.aiff", WalkAiff, "aif"},
    {"tone16.voc", WalkVoc, "voc"},
    {"stereo16.voc", WalkVoc, "voc"},
    {"tone8.voc", WalkVoc, "voc"},
    {"tone_ffmpeg.voc", WalkVoc, "voc"},
    {"type0.mid", WalkMidi, "mid"},
    {"type1.mid", WalkMidi, "mid"},
};

class TiffSoundWalkersTest : public ProbeTest {
  protected:
    // The broken file starts at 300 and has 2,000 more bytes behind it. A result of CutAtEnd fails
    // here too, since a walker that reports it has still accepted the header.
    void ExpectNoFile(const char* what, const Bytes& file, StructureWalker walker) {
        SCOPED_TRACE(what);
        const Bytes source = Concat({Junk(300, 1), file, Junk(2000, 2)});
        WalkResult result = Walk(source, 300, walker);
        EXPECT_EQ(result.status, WalkStatus::DoesNotHold);
    }
};

TEST_F(TiffSoundWalkersTest, EachRealFileEndsAtItsLastByteWhateverSurroundsIt) {
    for (const RealFile& real : kRealFiles) {
        SCOPED_TRACE(real.name);
        const Bytes file = Fixture(real.name);
        // In random bytes; before zeros, as a tar pads its members; across a block boundary.
        struct Place {
            std::size_t before;
            Bytes after;
        };
        // Starting 100 bytes before the end of a block makes a longer file continue in the next
        // one. Zeros test the formats in which a zero byte has a meaning, such as VOC, where it is
        // the terminator.
        const Place places[] = {{1000, Junk(3000, 7)},
                                {777, Bytes(1024, 0)},
                                {kStructureBlockSize - 100, Junk(500, 9)}};
        for (const Place& place : places) {
            const Bytes source = Concat({Junk(place.before, 3), file, place.after});
            WalkResult result = Walk(source, place.before, real.walker);
            EXPECT_EQ(result.status, WalkStatus::Holds) << "at " << place.before;
            EXPECT_EQ(result.size, file.size()) << "at " << place.before;
        }
    }
}

TEST_F(TiffSoundWalkersTest, SoxVocWithItsShortTypeNineLengthEndsAtItsTerminator) {
    // sox states 804 for a block of 812 bytes; its fade ends the data in zeros, so a walk on
    // the stated length finds a terminator 8 bytes early. ffmpeg's header is right.
    const Bytes sox = Fixture("tone16.voc");
    // The 26-byte header is followed by the block's type at 26 and its length from 27, low byte
    // first. The two checks after this one rest on that layout, so a wrong type stops the test.
    // The stated length would put the terminator at 26 + 4 + 804 = 834; the real one is at 842.
    ASSERT_EQ(sox[26], 9);
    EXPECT_EQ(sox[27] | (sox[28] << 8), 804);
    EXPECT_EQ(sox[26 + 4 + 804], 0);
    const Bytes ffmpeg = Fixture("tone_ffmpeg.voc");
    for (const Bytes* file : {&sox, &ffmpeg}) {
        // Zeros behind the file look like more terminators and 0x5A does not, so the end must come
        // from the block and not from what follows it.
        for (std::uint8_t filler : {0x00, 0x5A}) {
            const Bytes source = Concat({Bytes(40, filler), *file, Bytes(64, filler)});
            WalkResult result = Walk(source, 40, WalkVoc);
            EXPECT_EQ(result.status, WalkStatus::Holds);
            EXPECT_EQ(result.size, file->size());
        }
    }
    // Where both walks hold, a file of version 1.20 takes its stated length.
    const Bytes newer = Patched(sox, 22, {0x14, 0x01, 0x1F, 0x11});
    // The patch at 22 sets version 0x0114, which is 1.20, together with its check word. That word
    // is the inverted version plus 0x1234: 0xFEEB + 0x1234 = 0x111F in 16 bits. With the old word
    // the header would be refused, whatever the length.
    const Bytes source = Concat({Bytes(40, 0), newer, Bytes(64, 0)});
    EXPECT_EQ(Walk(source, 40, WalkVoc).size, 26u + 4 + 804 + 1);
}

// A little-endian TIFF of one-pixel pages: each a directory of five entries and its one strip
// byte, then a pad byte before the next directory (none after the last strip). The last
// directory points to lastNext; the first one's sub-IFD entry to subIfd (0: none).
Bytes ChainedTiff(std::uint32_t pages, std::uint32_t lastNext, std::uint32_t subIfd = 0) {
    // A page is the entry count (2), five entries of 12, the next offset (4), the strip byte and
    // the pad byte: 68 bytes. Page k starts at 8 + 68k, and its strip byte lies 66 bytes in. The
    // pad keeps the directories at even offsets. Three pages take 8 + 3 x 68 - 1 = 211 bytes, as
    // the last has no pad.
    constexpr std::uint32_t kPage = 2 + 12 * 5 + 4 + 2;
    Bytes file = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](std::uint32_t v) {
        file.push_back(static_cast<std::uint8_t>(v));
        file.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        for (std::uint8_t b : LittleEndian32(v)) file.push_back(b);
    };
    for (std::uint32_t page = 0; page < pages; ++page) {
        const std::uint32_t at = 8 + page * kPage;
        put16(5);
        // The fifth entry is 330 (sub-IFDs, a LONG) on the first page when one is asked for, and
        // 284, a SHORT, otherwise. Swapping it in, instead of adding it, keeps the count at five
        // and the page size fixed.
        const std::uint32_t entries[5][4] = {
            {256, 3, 1, 1},
            {257, 3, 1, 1},
            {273, 4, 1, at + kPage - 2},
            {279, 4, 1, 1},
            {page == 0 && subIfd != 0 ? 330u : 284u, page == 0 && subIfd != 0 ? 4u : 3u, 1,
             page == 0 && subIfd != 0 ? subIfd : 1}};
        for (const auto& e : entries) {
            put16(e[0]);
            put16(e[1]);
            put32(e[2]);
            // A SHORT occupies the first two bytes of the value field. Low byte first, a small
            // number written as 32 bits lands there, so both types share this line.
            put32(e[3]);
        }
        put32(page + 1 < pages ? at + kPage : lastNext);
        file.push_back(0x5A);
        // A pad after the last strip would make the file a byte longer than its directories reach,
        // and the size check would fail.
        if (page + 1 < pages) file.push_back(0);
    }
    return file;
}

TEST_F(TiffSoundWalkersTest, TiffChainsOfManyPagesLoopsAndPointersOutside) {
    struct Chain {
        const char* what;
        Bytes file;
        WalkStatus status;
    };
    // A next offset of 8 leads back to the first directory, and the chain must still end and hold.
    // Offset 9 is one byte into that directory, where the bytes 00 00 read as a count of no
    // entries. A bad sub-IFD costs nothing, whereas a main-chain offset past the end means that
    // the rest of the file is missing.
    const Chain chains[] = {
        {"300 pages", ChainedTiff(300, 0), WalkStatus::Holds},
        {"300 pages, the last pointing back to the first", ChainedTiff(300, 8), WalkStatus::Holds},
        {"a sub-IFD past the end is left out", ChainedTiff(3, 0, 0x7FFFFFF0), WalkStatus::Holds},
        {"a sub-IFD that is no directory is left out", ChainedTiff(3, 0, 9), WalkStatus::Holds},
        {"a next directory past the end: cut short", ChainedTiff(3, 0x7FFFFFF0),
         WalkStatus::CutAtEnd},
    };
    for (const Chain& chain : chains) {
        SCOPED_TRACE(chain.what);
        const Bytes source = Concat({Junk(600, 5), chain.file, Junk(900, 6)});
        WalkResult result = Walk(source, 600, WalkTiff);
        EXPECT_EQ(result.status, chain.status);
        // A file cut short claims what is left of the source, here the 900 junk bytes as well,
        // since its true end is unknown.
        EXPECT_EQ(result.size,
                  chain.status == WalkStatus::Holds ? chain.file.size() : source.size() - 600);
    }
}

TEST_F(TiffSoundWalkersTest, AnAviGoesOnInItsContinuationForms) {
    // An OpenDML AVI: the first form, then "AVIX" forms of more frames, each at an even
    // distance. A hit on a continuation is no file of its own.
    const Bytes avi = Fixture("clip.avi");
    ASSERT_EQ(avi.size() % 2, 0u);
    Bytes file = avi;
    for (std::uint32_t frames : {3u, 7u}) {
        const Bytes movi = Junk(frames * 100 + 1, frames);  // odd: its pad byte follows
        Bytes form = Text("RIFF");
        // The form's size counts the form type (4), the LIST header with its own type (12), the
        // data and the pad byte. For 301 data bytes that is 318, and the whole form takes 326, an
        // even number.
        for (std::uint8_t b : LittleEndian32(4 + 12 + 1 + static_cast<std::uint32_t>(movi.size())))
            form.push_back(b);
        for (char c : std::string("AVIXLIST")) form.push_back(static_cast<std::uint8_t>(c));
        // The LIST size leaves the pad byte out, unlike the form's: 4 + 301 = 305.
        for (std::uint8_t b : LittleEndian32(4 + static_cast<std::uint32_t>(movi.size())))
            form.push_back(b);
        for (char c : std::string("movi")) form.push_back(static_cast<std::uint8_t>(c));
        form.insert(form.end(), movi.begin(), movi.end());
        form.push_back(0);
        file.insert(file.end(), form.begin(), form.end());
    }
    const Bytes source = Concat({Junk(256, 1), file, Bytes(700, 0)});
    WalkResult whole = Walk(source, 256, WalkRiff);
    EXPECT_EQ(whole.status, WalkStatus::Holds);
    EXPECT_EQ(whole.size, file.size());
    EXPECT_EQ(Walk(source, 256 + avi.size(), WalkRiff).status, WalkStatus::DoesNotHold);
}

TEST_F(TiffSoundWalkersTest, FormsWhoseChunksDisagreeWithThemEndWhereTheFormSays) {
    // A data chunk that claims more than its form holds: the form's size decides.
    const Bytes wav = Fixture("tone.wav");
    const Bytes longData = Patched(wav, 40, LittleEndian32(1600 + 1000));
    const Bytes aif = Fixture("tone.aif");
    const Bytes longSound = Patched(aif, 0x4C, BigEndian32(0x328 + 5000));
    // An odd chunk whose pad byte the writer left out before the next chunk.
    Bytes noPad = Fixture("odd_size.wav");
    ASSERT_EQ(noPad.size() % 2, 1u);
    for (char c : std::string("LIST\x04\x00\x00\x00INFO")) {
        noPad.push_back(static_cast<std::uint8_t>(c));
    }
    // A form's size leaves out its first 8 bytes. It is set after the appending so that it covers
    // the added bytes; with the old size the form would end before them.
    noPad = Patched(noPad, 4, LittleEndian32(static_cast<std::uint32_t>(noPad.size() - 8)));

    struct Case {
        const char* what;
        const Bytes& file;
        StructureWalker walker;
    };
    const Case cases[] = {{"wav data past the form", longData, WalkRiff},
                          {"aiff sound past the form", longSound, WalkAiff},
                          {"no pad byte before the next chunk", noPad, WalkRiff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 9,000 bytes behind are more than the 1,000 and 5,000 that the chunks claim too much.
        // A walker that followed the chunk would thus find its bytes and report a longer file,
        // which the size check would catch.
        const Bytes source = Concat({Junk(90, 1), c.file, Junk(9000, 2)});
        WalkResult result = Walk(source, 90, c.walker);
        EXPECT_EQ(result.status, WalkStatus::Holds);
        EXPECT_EQ(result.size, c.file.size());
    }
}

// A form size that does not fit the chunks is a writer's fault, not a broken header: those
// cases are in variant_walkers_test.cpp.
TEST_F(TiffSoundWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes tif = Fixture("sub_ifds.tif");
    const Bytes bigTif = Fixture("bigendian.tif");
    const Bytes dds = Fixture("dxt5_mipmapped.dds");
    const Bytes dx10 = Fixture("dx10_bc7_array.dds");
    const Bytes wav = Fixture("tone.wav");
    const Bytes avi = Fixture("clip.avi");
    const Bytes au = Fixture("tone.au");
    const Bytes aif = Fixture("tone.aifc");
    const Bytes voc = Fixture("tone8.voc");
    const Bytes mid = Fixture("type1.mid");
    // A TIFF header whose only directory is an EXIF block's: no picture of its own.
    const Bytes exifOnly = {'I', 'I', 42, 0,  8, 0, 0,   0,   1,   0,   0x69, 0x87, 4, 0,    1,
                            0,   0,   0,  26, 0, 0, 0,   0,   0,   0,   0,    1,    0, 0x00, 0x90,
                            7,   0,   4,  0,  0, 0, '0', '2', '3', '0', 0,    0,    0, 0};

    struct Broken {
        const char* what;
        Bytes file;
        StructureWalker walker;
    };
    // Apart from the EXIF and text rows, a row patches one place in a real file and leaves the
    // rest intact. The first directory of sub_ifds.tif lies at 8, so entry k starts at 10 + 12k,
    // with its type 2 bytes in and its value 8. The sixth entry's value field is thus at 10 + 60 +
    // 8 = 78, and 0xFFFFFFFC leaves 4 bytes below 4 GiB. In a WAV the form type is at 8, the first
    // chunk's id at 12 and its size at 16.
    const Broken cases[] = {
        {"tiff: byte order II with a big-endian 42", Patched(tif, 2, {0, 42}), WalkTiff},
        {"tiff: first directory past the end", Patched(tif, 4, LittleEndian32(0xFFFFFF00)),
         WalkTiff},
        {"tiff: first directory inside the header", Patched(tif, 4, LittleEndian32(4)), WalkTiff},
        {"tiff: a directory of no entries", Patched(tif, 8, {0, 0}), WalkTiff},
        {"tiff: an entry of an undefined type", Patched(tif, 10 + 2, {0x55, 0}), WalkTiff},
        {"tiff: values past 4 GiB", Patched(tif, 10 + 12 * 5 + 8, LittleEndian32(0xFFFFFFFC)),
         WalkTiff},
        {"tiff: big-endian, first directory past the end",
         Patched(bigTif, 4, BigEndian32(0x7FFFFFF0)), WalkTiff},
        {"tiff: only an EXIF directory", exifOnly, WalkTiff},
        {"dds: header size 123", Patched(dds, 4, {123}), WalkDds},
        {"dds: pixel format size 0", Patched(dds, 76, {0}), WalkDds},
        {"dds: width 0", Patched(dds, 16, LittleEndian32(0)), WalkDds},
        {"dds: unknown four-character code", Patched(dds, 84, {'X', 'Y', 'Z', 'W'}), WalkDds},
        {"dds: 40 mip levels", Patched(dds, 28, {40}), WalkDds},
        {"dds: DX10 format 0", Patched(dx10, 128, {0}), WalkDds},
        {"dds: DX10 array of 0", Patched(dx10, 140, {0}), WalkDds},
        {"dds: DX10 planar video format", Patched(dx10, 128, {103}), WalkDds},
        {"riff: form type not letters", Patched(wav, 8, {0x01, 0xFF}), WalkRiff},
        {"riff: first chunk id not letters", Patched(wav, 12, {0x00, 0x9F}), WalkRiff},
        {"riff: first chunk larger than the form", Patched(wav, 16, LittleEndian32(1700)),
         WalkRiff},
        {"riff: in text", Text("RIFF sizeWAVEfmt chunks of text follow, and more text."), WalkRiff},
        {"riff: size unknown (streamed)", Patched(wav, 4, LittleEndian32(0xFFFFFFFF)), WalkRiff},
        {"riff: an AVI's continuation form", Patched(avi, 8, {'A', 'V', 'I', 'X'}), WalkRiff},
        {"au: data offset inside the header", Patched(au, 4, BigEndian32(8)), WalkAu},
        {"au: encoding 0", Patched(au, 12, BigEndian32(0)), WalkAu},
        {"au: encoding 99", Patched(au, 12, BigEndian32(99)), WalkAu},
        {"au: no channels", Patched(au, 20, BigEndian32(0)), WalkAu},
        {"au: size unknown", Patched(au, 8, BigEndian32(0xFFFFFFFF)), WalkAu},
        {"aiff: form type AIFX", Patched(aif, 11, {'X'}), WalkAiff},
        {"aiff: first chunk id not letters", Patched(aif, 12, {0x00}), WalkAiff},
        {"aiff: first chunk larger than the form", Patched(aif, 16, BigEndian32(0x10000)),
         WalkAiff},
        {"voc: check word wrong", Patched(voc, 24, {0x12}), WalkVoc},
        {"voc: header size below 26", Patched(voc, 20, {10}), WalkVoc},
        {"voc: block type 10", Patched(voc, 26, {10}), WalkVoc},
        {"voc: sound block too short for its fields", Patched(voc, 27, {1, 0, 0}), WalkVoc},
        {"midi: format 3", Patched(mid, 8, {0, 3}), WalkMidi},
        {"midi: no tracks", Patched(mid, 10, {0, 0}), WalkMidi},
        {"midi: header length 5", Patched(mid, 4, BigEndian32(5)), WalkMidi},
        {"midi: first chunk not a track", Patched(mid, 14, {'X'}), WalkMidi},
        {"midi: first chunk not a chunk", Patched(mid, 14, {0x00, 0x01}), WalkMidi},
    };
    for (const Broken& c : cases) ExpectNoFile(c.what, c.file, c.walker);
}

TEST_F(TiffSoundWalkersTest, StraySignaturesInRandomBytesGiveNoFile) {
    struct Stray {
        Bytes signature;
        StructureWalker walker;
    };
    // The DDS signature includes the header size of 124 and the MIDI one the header length of 6,
    // so the bytes after them must do the refusing. TIFF appears in both byte orders.
    const Stray strays[] = {
        {{'I', 'I', 42, 0}, WalkTiff},
        {{'M', 'M', 0, 42}, WalkTiff},
        {{'D', 'D', 'S', ' ', 0x7C, 0, 0, 0}, WalkDds},
        {{'R', 'I', 'F', 'F'}, WalkRiff},
        {{'.', 's', 'n', 'd'}, WalkAu},
        {{'F', 'O', 'R', 'M'}, WalkAiff},
        {{'C', 'r', 'e', 'a', 't', 'i', 'v', 'e', ' ', 'V',
          'o', 'i', 'c', 'e', ' ', 'F', 'i', 'l', 'e', 0x1A},
         WalkVoc},
        {{'M', 'T', 'h', 'd', 0, 0, 0, 6}, WalkMidi},
    };
    for (const Stray& stray : strays) {
        int held = 0;
        for (unsigned seed = 0; seed < 300; ++seed) {
            Bytes source = Junk(4096, seed);
            std::copy(stray.signature.begin(), stray.signature.end(), source.begin() + 100);
            // CutAtEnd counts as held: a random length can point past the 4,096 bytes, and a
            // walker that accepted it would claim the rest of the source.
            if (Walk(source, 100, stray.walker).status != WalkStatus::DoesNotHold) ++held;
        }
        EXPECT_EQ(held, 0) << stray.signature[0] << stray.signature[1];
    }
}

TEST_F(TiffSoundWalkersTest, FilesCutShortByTheEndOfTheSource) {
    struct Cut {
        const char* name;
        std::size_t keep;
        StructureWalker walker;
        WalkStatus status;  // CutAtEnd: all it read held; DoesNotHold: nothing proves it
    };
    // The 0 for multipage.tif is replaced in the loop, and "dds header only" stands for dxt1.dds
    // cut inside its 128-byte header. dx10_cube.dds keeps 2 bytes more than the 148 of its two
    // headers. tone.wav at 14 has the 12 bytes of the form and half a chunk id, which prove
    // nothing, while tone8.voc at 28 has its whole 26-byte header and 2 bytes of the first block,
    // which are enough.
    const Cut cuts[] = {
        // The directory is at the front, its strips are cut off.
        {"sub_ifds.tif", 300, WalkTiff, WalkStatus::CutAtEnd},
        // The pages are whole, the second directory is cut off.
        {"multipage.tif", 0, WalkTiff, WalkStatus::CutAtEnd},
        // The only directory follows the data: the header alone proves nothing.
        {"single.tif", 3000, WalkTiff, WalkStatus::DoesNotHold},
        {"dxt5_mipmapped.dds", 1000, WalkDds, WalkStatus::CutAtEnd},
        {"dx10_cube.dds", 150, WalkDds, WalkStatus::CutAtEnd},
        {"dds header only", 100, WalkDds, WalkStatus::DoesNotHold},
        {"tone.wav", 1000, WalkRiff, WalkStatus::CutAtEnd},
        {"clip.avi", 5000, WalkRiff, WalkStatus::CutAtEnd},
        {"tone.wav", 14, WalkRiff, WalkStatus::DoesNotHold},  // no first chunk to check
        {"tone.au", 400, WalkAu, WalkStatus::CutAtEnd},
        {"tone.aif", 500, WalkAiff, WalkStatus::CutAtEnd},
        {"tone16.voc", 600, WalkVoc, WalkStatus::CutAtEnd},
        {"tone8.voc", 28, WalkVoc, WalkStatus::CutAtEnd},
        {"type1.mid", 60, WalkMidi, WalkStatus::CutAtEnd},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name + std::string(" to ") + std::to_string(cut.keep));
        const std::string name = cut.name;
        Bytes file = Fixture(name == "dds header only" ? "dxt1.dds" : cut.name);
        std::size_t keep = cut.keep;
        // The offsets are read low byte first. The top byte is widened to unsigned before its
        // shift by 24, since as an int a value of 0x80 or more would reach the sign bit.
        if (name == "multipage.tif") {
            // Up to the second directory's entry count.
            const std::uint32_t first = file[4] | (file[5] << 8) | (file[6] << 16) |
                                        (static_cast<std::uint32_t>(file[7]) << 24);
            const std::uint32_t entries = file[first] | (file[first + 1] << 8);
            // The next offset follows the count and the entries: with a directory at 8 and 15
            // entries it lies at 8 + 2 + 180 = 190.
            const std::size_t nextAt = first + 2 + 12 * entries;
            const std::uint32_t second = file[nextAt] | (file[nextAt + 1] << 8) |
                                         (file[nextAt + 2] << 16) |
                                         (static_cast<std::uint32_t>(file[nextAt + 3]) << 24);
            // A second offset of 0 would mean that there is one page, and one below the first
            // would cut the first directory away.
            ASSERT_GT(second, first);
            keep = second + 1;
        }
        // Without this check, resize could fill a shorter file up with zeros instead of cutting
        // it.
        ASSERT_LT(keep, file.size());
        file.resize(keep);
        const Bytes source = Concat({Junk(500, 4), file});
        WalkResult result = Walk(source, 500, cut.walker);
        EXPECT_EQ(result.status, cut.status);
        if (cut.status == WalkStatus::CutAtEnd) EXPECT_EQ(result.size, keep);
    }
}

TEST(TiffSoundCarvingTest, TheShippedKindsCarveEveryFileOfTheContainerByteForByte) {
    const auto container = kFixtures / "container.tar";
    const Bytes tar = ReadBytes(container);
    ASSERT_FALSE(tar.empty());
    std::map<std::string, std::vector<Bytes>> expected;  // kind: its files in the tar's order
    for (const TarMember& member : TarMembers(tar)) {
        for (const RealFile& real : kRealFiles) {
            if (member.name != real.name || real.kind == nullptr) continue;
            const auto start = tar.begin() + static_cast<long>(member.offset);
            expected[real.kind].emplace_back(start, start + static_cast<long>(member.size));
            // The tar holds its own copy of the fixture; this check finds a container that was not
            // rebuilt after the fixture changed.
            EXPECT_EQ(expected[real.kind].back(), ReadBytes(kFixtures / real.name));
        }
    }
    // A kind with no member in the tar would have no entry and so no run, which the loop below
    // could not notice.
    ASSERT_EQ(expected.size(), 9u);

    // files is a copy, so adding the big-endian files for tif leaves the expected lists as they
    // are.
    for (auto [kind, files] : expected) {
        SCOPED_TRACE(kind);
        // "tif" asks for every row that writes .tif files: the big-endian row's come after.
        if (kind == "tif")
            files.insert(files.end(), expected["tifm"].begin(), expected["tifm"].end());
        TempDir dir;
        const auto destination = dir / "out";
        ProgramResult run =
            RunProgram(VANTRELO_CLI, {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds", kind,
                                      container.string(), destination.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> names;
        for (std::size_t k = 0; k < files.size(); ++k) {
            char name[32];
            // The big-endian TIFF row writes .tif files too.
            std::snprintf(name, sizeof name, "File%04zu.%s", k + 1,
                          kind == "tifm" ? "tif" : kind.c_str());
            names.emplace_back(name);
            EXPECT_EQ(ReadBytes(destination / name), files[k]) << name;
        }
        // The whole listing is compared, so a file too many fails the test as well as a missing
        // one. Four-digit numbers make the order by name the order in the tar.
        EXPECT_EQ(ListNames(destination), names);
        EXPECT_EQ(run.out,
                  "Operation finished.\nFound: " + std::to_string(files.size()) + " file(s).\n");
    }
}

}  // namespace
}  // namespace vantrelo::testing
