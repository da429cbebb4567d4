// The variants real writers leave, on the files tests/fixtures/walkers/variants/make_fixtures.sh
// makes: Targa files with an ID field, grey and colour-mapped; WAVE and AIFF forms whose size
// does not fit their chunks, pad bytes, chunks appended past the form; MPEG audio with CRC;
// WebP. Each at several offsets in junk and cut; the rule that sized each; the stray headers
// of the issue and those harvested from real binaries (tests/fixtures/walkers/strays); and
// the container carved through vantrelo-cli with the shipped catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "probe_hit.h"
#include "probes/sound_forms.h"
#include "support/run_program.h"
#include "walker_fixtures.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kVariants =
    std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "variants";
const std::filesystem::path kStrays =
    std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "strays";

Bytes Fixture(const std::string& name) {
    return WalkerFixture("variants", name);
}

std::string NoteOf(const WalkResult& result) {
    return result.note != nullptr ? result.note : "";
}

struct Variant {
    const char* name;
    StructureWalker walker;
    std::size_t size;  // 0: the file's own length
    const char* note;  // the rule that sizes it; nullptr: the walker gives none
};

// The judgement calls come out as the rule says: a pad byte the size leaves out is not
// taken (Python's wave module writes odd files without one), nor a stray byte after the form.
const Variant kVariantFiles[] = {
    {"grey.tga", WalkTga, 0, nullptr},
    {"grey_alpha8.tga", WalkTga, 0, nullptr},
    {"grey_id.tga", WalkTgaWithId, 0, nullptr},
    {"rle_grey_id.tga", WalkTgaWithId, 0, nullptr},
    {"truecolour_id.tga", WalkTgaWithId, 0, nullptr},
    {"rle_truecolour_id.tga", WalkTgaWithId, 0, nullptr},
    {"colourmapped_id.tga", WalkTgaWithId, 0, nullptr},
    {"rle_colourmapped_id.tga", WalkTgaWithId, 0, nullptr},
    {"rle_alpha_id.tga", WalkTgaWithId, 0, nullptr},
    {"tone.wav", WalkRiff, 0, kNoteFormSize},
    {"odd.wav", WalkRiff, 0, kNoteFormSize},
    {"wav_size_past_end.wav", WalkRiff, 0, kNoteSizePastChunks},
    {"wav_size_not_updated.wav", WalkRiff, 0, kNoteSizeShortOfChunks},
    {"wav_trailing_list.wav", WalkRiff, 0, kNoteTrailingChunks},
    {"wav_trailing_ff.wav", WalkRiff, 844, kNoteFormSize},
    {"wav_pad_uncounted.wav", WalkRiff, 61, kNoteFormSize},
    {"bigendian.wav", WalkRiff, 0, kNoteFormSize},  // RIFX
    {"tone.aiff", WalkAiff, 0, kNoteFormSize},
    {"aiff_peak.aiff", WalkAiff, 0, kNoteTrailingChunks},
    {"crc_mpeg1.mp3", WalkMp3, 0, nullptr},
    {"crc_mpeg2.mp3", WalkMp3, 0, nullptr},
    {"crc_mpeg25.mp3", WalkMp3, 0, nullptr},
    {"crc_noinfo.mp3", WalkMp3, 0, nullptr},
    {"lossy.webp", WalkWebp, 0, nullptr},
    {"lossless.webp", WalkWebp, 0, nullptr},
    {"alpha.webp", WalkWebp, 0, nullptr},
    {"animated.webp", WalkWebp, 0, nullptr},
};

class VariantWalkersTest : public ProbeTest {
  protected:
    WalkResult AmongJunk(const Bytes& file, StructureWalker walker, std::size_t before = 700,
                         const Bytes& after = Junk(3000, 9)) {
        return Walk(Concat({Junk(before, 4), file, after}), before, walker);
    }
};

TEST_F(VariantWalkersTest, EachVariantIsWalkedToItsEndWhereverItLies) {
    for (const Variant& v : kVariantFiles) {
        SCOPED_TRACE(v.name);
        const Bytes file = Fixture(v.name);
        const std::size_t size = v.size != 0 ? v.size : file.size();
        struct Place {
            std::size_t before;
            Bytes after;
        };
        // In random bytes; before zeros, as a tar pads its members; across a block boundary.
        const Place places[] = {
            {0, Junk(2000, 1)}, {1234, Bytes(1024, 0)}, {kStructureBlockSize - 37, Junk(500, 2)}};
        for (const Place& place : places) {
            const WalkResult result = AmongJunk(file, v.walker, place.before, place.after);
            EXPECT_EQ(result.status, WalkStatus::Holds) << place.before;
            EXPECT_EQ(result.size, size) << place.before;
            EXPECT_EQ(NoteOf(result), v.note != nullptr ? v.note : "") << place.before;
        }
    }
}

TEST_F(VariantWalkersTest, AVariantCutByTheEndOfTheSourceGivesTheRest) {
    for (const Variant& v : kVariantFiles) {
        const std::string name = v.name;
        SCOPED_TRACE(name);
        Bytes file = Fixture(v.name);
        file.resize(file.size() * 2 / 3);
        const WalkResult result = Walk(Concat({Junk(300, 5), file}), 300, v.walker);
        // Raw Targa pixels are counted from the header alone: past the end, no file.
        const bool raw = name.find(".tga") != std::string::npos && name.rfind("rle", 0) != 0;
        if (raw) {
            EXPECT_EQ(result.status, WalkStatus::DoesNotHold);
            continue;
        }
        // A cut that falls between two MPEG frames leaves a whole stream.
        if (result.status != WalkStatus::Holds || name.find(".mp3") == std::string::npos) {
            EXPECT_EQ(result.status, WalkStatus::CutAtEnd);
        }
        EXPECT_EQ(result.size, file.size());
    }
}

// Sizes that do not fit the chunks, as writers leave them: which rule gives which end.
TEST_F(VariantWalkersTest, FormSizesThatDoNotFitTheirChunks) {
    const Bytes wav = Fixture("tone.wav");    // 844 bytes: fmt at 12, data at 36
    const Bytes aiff = Fixture("tone.aiff");  // 888 bytes
    const Bytes odd = Fixture("odd.wav");     // 62 bytes: an odd data chunk and its pad
    const Bytes absent(odd.begin(), odd.end() - 1);
    Bytes appendedRiff = wav;
    const Bytes next = Fixture("odd.wav");
    appendedRiff.insert(appendedRiff.end(), next.begin(), next.end());
    // A cue chunk and an empty LIST after the sound, the form's size reaching 6 bytes short
    // of the cue chunk's end, as a real game's sound has it.
    Bytes cueStraddled = Patched(wav, 4, LittleEndian32(836 + 68 - 6));
    for (std::uint8_t b : Text("smpl")) cueStraddled.push_back(b);
    for (std::uint8_t b : LittleEndian32(60)) cueStraddled.push_back(b);
    cueStraddled.resize(cueStraddled.size() + 60, 0x11);
    for (std::uint8_t b : Text("LIST")) cueStraddled.push_back(b);
    for (std::uint8_t b : LittleEndian32(0)) cueStraddled.push_back(b);
    const Bytes dataTooLong = Patched(wav, 40, LittleEndian32(800 + 100));
    // A fact chunk before the data that the form's size leaves out (its size stays 836), as
    // a real library's test sound has it.
    Bytes factLeftOut(wav.begin(), wav.begin() + 36);
    for (std::uint8_t b : Text("fact")) factLeftOut.push_back(b);
    for (std::uint8_t b : LittleEndian32(4)) factLeftOut.push_back(b);
    for (std::uint8_t b : LittleEndian32(400)) factLeftOut.push_back(b);
    factLeftOut.insert(factLeftOut.end(), wav.begin() + 36, wav.end());
    // A data chunk whose size was written 12 bytes short of the samples the form counts, as
    // a real game's sounds have it; and the same with zeros there, as a container pads.
    const Bytes dataShort = Patched(wav, 40, LittleEndian32(800 - 12));
    Bytes dataShortZeros = dataShort;
    std::fill(dataShortZeros.end() - 12, dataShortZeros.end(), 0);
    // A form size 12 short of the data chunk that ends the file, as a real game's sound has
    // it (4 short there).
    const Bytes formShort = Patched(wav, 4, LittleEndian32(836 - 12));
    Bytes formShortZeros = formShort;
    std::fill(formShortZeros.end() - 12, formShortZeros.end(), 0);
    // An odd data chunk without its pad byte, then a smpl chunk, as a real tracker's export
    // has it: the bytes after the missing pad ("mpl$") would read as a chunk too.
    Bytes unpaddedSmpl(odd.begin(), odd.end() - 1);
    for (std::uint8_t b : Text("smpl")) unpaddedSmpl.push_back(b);
    for (std::uint8_t b : LittleEndian32(36)) unpaddedSmpl.push_back(b);
    unpaddedSmpl.resize(unpaddedSmpl.size() + 36, 0x01);
    unpaddedSmpl = Patched(unpaddedSmpl, 4,
                           LittleEndian32(static_cast<std::uint32_t>(unpaddedSmpl.size() - 8)));
    Bytes unknownTrailer = Fixture("tone.aiff");
    for (std::uint8_t b : Text("XYZW")) unknownTrailer.push_back(b);
    for (std::uint8_t b : BigEndian32(4)) unknownTrailer.push_back(b);
    for (std::uint8_t b : Text("abcd")) unknownTrailer.push_back(b);
    struct Case {
        const char* what;
        Bytes file;
        StructureWalker walker;
        Bytes after;
        WalkStatus status;
        std::size_t size;
        const char* note;
    };
    const Case cases[] = {
        {"riff: size 100 past its last chunk", Patched(wav, 4, LittleEndian32(836 + 100)), WalkRiff,
         Junk(900, 3), WalkStatus::Holds, 844, kNoteSizePastChunks},
        {"riff: size below a chunk header", Patched(wav, 4, LittleEndian32(6)), WalkRiff,
         Junk(900, 3), WalkStatus::Holds, 844, kNoteSizeShortOfChunks},
        {"riff: size 0", Patched(wav, 4, LittleEndian32(0)), WalkRiff, Bytes(900, 0),
         WalkStatus::Holds, 844, kNoteSizeShortOfChunks},
        {"riff: size past the chunks, the format no writer's (no channels)",
         Patched(Patched(wav, 4, LittleEndian32(936)), 22, {0, 0}), WalkRiff, Junk(900, 3),
         WalkStatus::DoesNotHold, 0, nullptr},
        {"riff: size short of the chunks, PCM blocks that do not fit the samples",
         Patched(Patched(wav, 4, LittleEndian32(36)), 32, {3, 0}), WalkRiff, Junk(900, 3),
         WalkStatus::DoesNotHold, 0, nullptr},
        {"riff: size past the chunks, no data chunk",
         Patched(Patched(wav, 4, LittleEndian32(936)), 36, Text("fact")), WalkRiff, Junk(900, 3),
         WalkStatus::DoesNotHold, 0, nullptr},
        {"riff: an absent pad byte counted, a non-zero byte in its place", absent, WalkRiff,
         Bytes{0x7F, 0x45, 0x4C, 0x46}, WalkStatus::Holds, 61, kNoteAbsentPad},
        {"riff: an absent pad byte counted, a zero in its place (the file's as far as can be "
         "told)",
         absent, WalkRiff, Bytes(64, 0), WalkStatus::Holds, 62, kNoteFormSize},
        {"riff: the next file's RIFF right after is not a chunk of this one", appendedRiff,
         WalkRiff, Junk(100, 3), WalkStatus::Holds, 844, kNoteFormSize},
        {"riff: a cue chunk the size reaches into, and a LIST after it", cueStraddled, WalkRiff,
         Bytes(900, 0), WalkStatus::Holds, 844 + 68 + 8, kNoteSizeShortOfChunks},
        {"riff: the same cue chunk claiming 32 MiB: the form's size decides",
         Patched(cueStraddled, 848, LittleEndian32(32u << 20)), WalkRiff, Junk(900, 3),
         WalkStatus::Holds, 844 + 68 - 6, kNoteChunkPastForm},
        {"riff: a data chunk whose size runs past the form: the form's size decides", dataTooLong,
         WalkRiff, Junk(900, 3), WalkStatus::Holds, 844, kNoteChunkPastForm},
        {"riff: a fact chunk the form's size leaves out: the chunks decide", factLeftOut, WalkRiff,
         Bytes(900, 0), WalkStatus::Holds, 856, kNoteSizeShortOfChunks},
        {"riff: the same, the data chunk running past it by 100 more: the form's size decides",
         Patched(factLeftOut, 52, LittleEndian32(900)), WalkRiff, Junk(900, 3), WalkStatus::Holds,
         844, kNoteChunkPastForm},
        {"riff: samples past a data chunk's size that the form counts", dataShort, WalkRiff,
         Junk(900, 3), WalkStatus::Holds, 844, kNoteSoundShortOfForm},
        {"riff: zeros there are no samples", dataShortZeros, WalkRiff, Junk(900, 3),
         WalkStatus::Holds, 832, kNoteSizePastChunks},
        {"riff: a form size 12 short of the data chunk, samples there", formShort, WalkRiff,
         Bytes(900, 0), WalkStatus::Holds, 844, kNoteSizeShortOfChunks},
        {"riff: the same with zeros there: the form's size decides", formShortZeros, WalkRiff,
         Bytes(900, 0), WalkStatus::Holds, 832, kNoteChunkPastForm},
        {"riff: a form size never written (2 GiB less a header)",
         Patched(Patched(wav, 4, LittleEndian32(0x7FFFF024)), 40, LittleEndian32(0x7FFFF000)),
         WalkRiff, Junk(900, 3), WalkStatus::DoesNotHold, 0, nullptr},
        {"riff: a form size of 36 and a data size never written",
         Patched(Patched(wav, 4, LittleEndian32(36)), 40, LittleEndian32(0xFFFFFFF0)), WalkRiff,
         Junk(900, 3), WalkStatus::DoesNotHold, 0, nullptr},
        {"riff: a smpl chunk where an odd data chunk's pad byte would be", unpaddedSmpl, WalkRiff,
         Bytes(900, 0), WalkStatus::Holds, 61 + 44, kNoteFormSize},
        {"aiff: size 100 past its last chunk", Patched(aiff, 4, BigEndian32(880 + 100)), WalkAiff,
         Junk(900, 3), WalkStatus::Holds, 888, kNoteSizePastChunks},
        {"aiff: a chunk of no known kind after the form is not taken", unknownTrailer, WalkAiff,
         Junk(100, 3), WalkStatus::Holds, 888, kNoteFormSize},
        {"aiff: size past the chunks, a common chunk of 0 channels",
         Patched(Patched(aiff, 4, BigEndian32(980)), 54, {0, 0}), WalkAiff, Junk(900, 3),
         WalkStatus::DoesNotHold, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WalkResult result = AmongJunk(c.file, c.walker, 90, c.after);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.size, c.size);
        if (c.note != nullptr) EXPECT_EQ(NoteOf(result), c.note);
    }
}

// An RLE Targa of width 8 whose packets are given by counts: run packets of one grey pixel.
Bytes GreyRle(std::uint16_t width, std::uint16_t height, const std::vector<int>& counts) {
    Bytes file = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (std::uint8_t b : LittleEndian16(width)) file.push_back(b);
    for (std::uint8_t b : LittleEndian16(height)) file.push_back(b);
    file.push_back(8);
    file.push_back(0);
    for (int count : counts) {
        file.push_back(static_cast<std::uint8_t>(0x80 | (count - 1)));
        file.push_back(static_cast<std::uint8_t>(count * 9));
    }
    return file;
}

Bytes WithFooter(Bytes file) {
    for (int k = 0; k < 8; ++k) file.push_back(0);
    for (char c : std::string("TRUEVISION-XFILE.")) file.push_back(static_cast<std::uint8_t>(c));
    file.push_back(0);
    return file;
}

TEST_F(VariantWalkersTest, TargaPacketsThatCrossALineAreBelievedOnlyWithAFooter) {
    const Bytes perLine = GreyRle(8, 3, {5, 3, 8, 2, 6});
    const Bytes crossing = GreyRle(8, 3, {5, 5, 8, 6});
    WalkResult result = AmongJunk(perLine, WalkTga);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, perLine.size());
    EXPECT_EQ(AmongJunk(crossing, WalkTga).status, WalkStatus::DoesNotHold);
    const Bytes closed = WithFooter(crossing);
    result = AmongJunk(closed, WalkTga);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, closed.size());
    // Cut by the end of the source: packets that crossed a line are no writer's.
    const Bytes cutPerLine(perLine.begin(), perLine.end() - 2);
    EXPECT_EQ(Walk(Concat({Junk(50, 1), cutPerLine}), 50, WalkTga).status, WalkStatus::CutAtEnd);
    const Bytes cutCrossing(crossing.begin(), crossing.end() - 2);
    EXPECT_EQ(Walk(Concat({Junk(50, 1), cutCrossing}), 50, WalkTga).status,
              WalkStatus::DoesNotHold);
}

TEST_F(VariantWalkersTest, TargaHeadersNoWriterGivesAreRefused) {
    const Bytes grey = Fixture("grey.tga");
    const Bytes withId = Fixture("truecolour_id.tga");
    struct Case {
        const char* what;
        Bytes file;
        StructureWalker walker;
    };
    const Case cases[] = {
        {"the ID-field row on a file without one", grey, WalkTgaWithId},
        {"an ID field of control bytes", Patched(withId, 18, {0x01, 0x02, 0x1B}), WalkTgaWithId},
        {"an origin at the height of a picture stored from the bottom", Patched(grey, 10, {20, 0}),
         WalkTga},
        {"grey with 4 attribute bits", Patched(grey, 17, {0x04}), WalkTga},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AmongJunk(c.file, c.walker).status, WalkStatus::DoesNotHold);
    }
    // An origin at the height of a picture stored from the top is a writer's.
    const Bytes topDown = Patched(grey, 10, {20, 0, 30, 0, 20, 0, 8, 0x20});
    const WalkResult result = AmongJunk(topDown, WalkTga);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, grey.size());
}

// The two stray headers of the issue, with the bytes that followed them in real binaries,
// and then the rest of a large source: no file, whatever follows.
TEST_F(VariantWalkersTest, TheStrayTargaHeadersOfRealBinariesGiveNoFile) {
    for (const char* name : {"rle_giant_excerpt.bin", "grey_stray_excerpt.bin"}) {
        SCOPED_TRACE(name);
        const Bytes excerpt = ReadBytes(kStrays / name);
        ASSERT_FALSE(excerpt.empty());
        for (const Bytes& after : {Bytes{}, Junk(600000, 3), Bytes(600000, 0)}) {
            const WalkResult result = Walk(Concat({Junk(64, 2), excerpt, after}), 64, WalkTga);
            EXPECT_EQ(result.status, WalkStatus::DoesNotHold) << after.size();
        }
    }
}

// For every walked kind, the hits that harvest_strays.py found inside programs, libraries
// and other files of a real-file mix: each gives no file, followed by random bytes or zeros.
TEST_F(VariantWalkersTest, StrayHeadersHarvestedFromRealBinariesGiveNoFile) {
    std::ifstream index(kStrays / "index.txt");
    ASSERT_TRUE(index.good());
    std::map<std::string, std::size_t> next;  // walker: its next excerpt
    std::map<std::string, Bytes> excerpts;
    std::size_t checked = 0;
    for (std::string line; std::getline(index, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::string walker = line.substr(0, line.find('\t'));
        SCOPED_TRACE(line);
        if (excerpts.count(walker) == 0) excerpts[walker] = ReadBytes(kStrays / (walker + ".bin"));
        const Bytes& all = excerpts[walker];
        const std::size_t at = next[walker]++ * 512;
        ASSERT_LE(at + 512, all.size());
        const StructureWalker walk = FindStructureWalker(walker.c_str());
        ASSERT_NE(walk, nullptr);
        const Bytes excerpt(all.begin() + static_cast<long>(at),
                            all.begin() + static_cast<long>(at + 512));
        for (const Bytes& after : {Junk(70000, static_cast<std::uint32_t>(at)), Bytes(70000, 0)}) {
            EXPECT_EQ(Walk(Concat({Junk(32, 1), excerpt, after}), 32, walk).status,
                      WalkStatus::DoesNotHold);
        }
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

TEST_F(VariantWalkersTest, BrokenWebpHeadersAndStraysGiveNoFile) {
    const Bytes lossy = Fixture("lossy.webp");
    const Bytes lossless = Fixture("lossless.webp");
    const Bytes extended = Fixture("animated.webp");
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"vp8: no start code", Patched(lossy, 23, {0x9C})},
        {"vp8: an inter frame first",
         Patched(lossy, 20, {static_cast<std::uint8_t>(lossy[20] | 1)})},
        {"vp8: width 0", Patched(lossy, 26, {0, 0})},
        {"vp8l: signature 0x2E", Patched(lossless, 20, {0x2E})},
        {"vp8l: version 1",
         Patched(lossless, 24, {static_cast<std::uint8_t>(lossless[24] | 0x20)})},
        {"vp8x: a reserved flag",
         Patched(extended, 20, {static_cast<std::uint8_t>(extended[20] | 1)})},
        {"vp8x: size 12", Patched(extended, 16, LittleEndian32(12))},
        {"an ALPH chunk first", Patched(lossy, 12, Text("ALPH"))},
        {"a form size past its chunks",
         Patched(lossy, 4, LittleEndian32(static_cast<std::uint32_t>(lossy.size()) + 92))},
        {"a chunk that runs past the form", Patched(lossy, 16, LittleEndian32(4000))},
        {"size unknown", Patched(lossy, 4, LittleEndian32(0xFFFFFFFF))},
        {"a WAVE form", Patched(lossy, 8, Text("WAVE"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AmongJunk(c.file, WalkWebp).status, WalkStatus::DoesNotHold);
    }
    int held = 0;
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        Bytes source = Junk(4096, seed);
        const Bytes signature = Text("RIFF\x10\x00\x00\x00WEBPVP8");
        std::copy(signature.begin(), signature.end(), source.begin() + 100);
        if (Walk(source, 100, WalkWebp).status != WalkStatus::DoesNotHold) ++held;
    }
    EXPECT_EQ(held, 0);
}

TEST_F(VariantWalkersTest, StrayCrcFrameHeadersInRandomBytesGiveNoFile) {
    for (const Bytes& signature : {Bytes{0xFF, 0xFA}, Bytes{0xFF, 0xF2}, Bytes{0xFF, 0xE2}}) {
        int held = 0;
        for (std::uint32_t seed = 0; seed < 300; ++seed) {
            Bytes source = Junk(8192, seed);
            std::copy(signature.begin(), signature.end(), source.begin() + 100);
            if (Walk(source, 100, WalkMp3).status != WalkStatus::DoesNotHold) ++held;
        }
        EXPECT_EQ(held, 0) << int{signature[1]};
    }
}

// The container through vantrelo-cli --all with the shipped catalogue: every variant comes
// back as its walk gives it, the Targa variants of all rows numbered on as .tga files.
TEST(VariantCarvingTest, TheShippedCatalogueCarvesEveryVariantOfTheContainer) {
    const auto container = kVariants / "variants.tar";
    const Bytes tar = ReadBytes(container);
    ASSERT_FALSE(tar.empty());
    std::map<std::string, TarMember> members;
    for (const TarMember& member : TarMembers(tar)) members[member.name] = member;
    TempDir dir;
    const auto destination = dir / "out";
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--all",
                                  container.string(), destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Keyed by the bytes as text: the cross compiler warns wrongly on comparing vectors.
    std::map<std::string, int> written;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(destination)) {
        const Bytes bytes = ReadBytes(entry.path());
        ++written[std::string(bytes.begin(), bytes.end())];
        ++count;
    }
    for (const Variant& v : kVariantFiles) {
        SCOPED_TRACE(v.name);
        ASSERT_EQ(members.count(v.name), 1u);
        const TarMember member = members.at(v.name);
        const std::size_t size = v.size != 0 ? v.size : member.size;
        const auto start = tar.begin() + static_cast<long>(member.offset);
        // Some carve the same bytes as another (a stray byte after tone.wav left out).
        EXPECT_GE(written[std::string(start, start + static_cast<long>(size))], 1);
    }
    // One file more: the absent pad byte, which the tar's zero padding stands in for.
    EXPECT_EQ(count, std::size(kVariantFiles) + 1);
}

}  // namespace
}  // namespace vantrelo::testing
