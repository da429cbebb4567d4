// One read of the source for every selected kind gives what the per-kind passes give: the
// same files with the same bytes, the same result, messages and count, the same hits told
// (in the one read's order), on real fixtures, on the conformance cases and on the mixes
// where the two could part.
#include <gtest/gtest.h>

#include <strings.h>
#include <zlib.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/file_services.h"
#include "core/messages.h"
#include "core/scan_window.h"
#include "decoders/stream_decoder.h"
#include "sources/content_detection.h"
#include "support/search_fixture.h"
#include "support/search_modes.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kFixtures = VANTRELO_FIXTURES;

Bytes Media(const std::string& name) {
    return ReadBytes(kFixtures / "media" / name);
}

std::vector<int> AllRows(const RecordingHost& host) {
    std::vector<int> rows;
    for (std::size_t i = 0; i < host.rows.size(); ++i) rows.push_back(static_cast<int>(i));
    return rows;
}

// count zeros as one gzip member, as gzip -9 makes it; empty if zlib fails.
Bytes GzipOfZeros(std::size_t count) {
    const Bytes zeros(count, 0);
    Bytes packed(count / 500 + 1024);
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const bool whole = deflate(&z, Z_FINISH) == Z_STREAM_END;
    packed.resize(whole ? z.total_out : 0);
    deflateEnd(&z);
    return packed;
}

class OneReadTest : public SearchTest {
  protected:
    void LoadShipped() { LoadShippedCatalogue(); }
    ModeRun Compare(const std::vector<int>& rows, bool dryRun = false,
                    const std::map<std::string, Bytes>& pre = {}) {
        return ExpectOneReadAsPerKind(host, source, destination, rows, dryRun, pre);
    }
};

TEST_F(OneReadTest, EveryFixtureWithEveryShippedKindGivesThePerKindFiles) {
    LoadShipped();
    int searched = 0;
    std::size_t files = 0;
    for (const char* folder : {"engine", "media"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kFixtures / folder)) {
            if (entry.path().extension() == ".sh") continue;
            SCOPED_TRACE(entry.path().string());
            std::filesystem::copy_file(entry.path(), source,
                                       std::filesystem::copy_options::overwrite_existing);
            ModeRun perKind = Compare(AllRows(host));
            EXPECT_EQ(perKind.result.outcome, SearchOutcome::Finished);
            files += perKind.files.size();
            ++searched;
        }
    }
    EXPECT_GE(searched, 20);
    EXPECT_GE(files, 40u);
}

// A source of many windows, more than the workers reading ahead have slots, with every
// media fixture laid twice (some across window edges) and bad sectors in a few windows, one
// inside a laid file and one across an edge: the one read, read ahead or not, gives the
// per-kind files, the same unreadable ranges, and the same files marked as holding them.
TEST_F(OneReadTest, ALongSourceWithBadSectorsGivesThePerKindFiles) {
    LoadShipped();
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures / "media")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".sh" && extension != ".tar") names.push_back(entry.path());
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 15u);
    Bytes bytes(60 * 65535, 0x11);
    std::size_t at = 1000;
    std::size_t laid = 0;
    std::size_t insideBitmap = 0;
    for (int round = 0; round < 2; ++round) {
        for (const std::filesystem::path& name : names) {
            const Bytes file = ReadBytes(name);
            if (at + file.size() > bytes.size()) break;
            std::copy(file.begin(), file.end(), bytes.begin() + static_cast<long>(at));
            if (name.extension() == ".bmp" && insideBitmap == 0)
                insideBitmap = at + file.size() / 2;
            ++laid;
            // Every third file runs across the next window edge, every fifth starts on one.
            at += file.size() + 3000;
            if (laid % 3 == 0) at = (at / 65535 + 1) * 65535 - 2000;
            if (laid % 5 == 0) at = (at / 65535 + 1) * 65535;
        }
    }
    ASSERT_GT(insideBitmap, 0u);
    WriteBytes(source, bytes);
    struct Faults {
        explicit Faults(std::vector<ByteRange> ranges) {
            SetReadFaultsForTesting(std::move(ranges));
        }
        ~Faults() { SetReadFaultsForTesting({}); }
    } faults({{insideBitmap, 700}, {12 * 65535 - 300, 900}, {40 * 65535 + 7, 100}});
    ModeRun perKind = Compare(AllRows(host));
    EXPECT_EQ(perKind.result.outcome, SearchOutcome::Finished);
    // All but the two Smacker fixtures (a header alone, no file) and what a bad sector hides.
    EXPECT_GE(perKind.files.size(), laid - 4);
    EXPECT_EQ(perKind.result.readErrors.size(), 3u);
    EXPECT_TRUE(std::any_of(perKind.hits.begin(), perKind.hits.end(),
                            [](const ToldHit& hit) { return hit.holdsUnreadBytes; }));
}

// The shipped rows that share an extension (Targa, MPEG audio, TIFF, Smacker), with a real
// file of each laid in the order given, 7,000 junk bytes apart (so some cross a window edge).
struct SharedOrder {
    const char* name;
    std::vector<const char*> files;
};

const SharedOrder kSharedOrders[] = {
    {"in row order",
     {"image/truecolour.tga", "image/rle_truecolour.tga", "image/colourmapped.tga",
      "image/rle_colourmapped.tga", "image/rle_grey.tga", "media/tagged.mp3", "media/plain.mp3",
      "media/mpeg2.mp3", "media/mpeg25.mp3", "tiff_sound/single.tif", "tiff_sound/bigendian.tif",
      "media/clip2.smk", "media/clip4.smk"}},
    {"the later rows first",
     {"media/clip4.smk", "media/clip2.smk", "tiff_sound/bigendian.tif", "tiff_sound/single.tif",
      "media/mpeg25.mp3", "media/mpeg2.mp3", "media/plain.mp3", "media/tagged.mp3",
      "image/rle_grey.tga", "image/rle_colourmapped.tga", "image/colourmapped.tga",
      "image/rle_truecolour.tga", "image/truecolour.tga"}},
    {"interleaved, each row twice",
     {"image/rle_truecolour.tga", "media/mpeg2.mp3", "image/truecolour.tga", "media/plain.mp3",
      "tiff_sound/bigendian.tif", "image/rle_grey.tga", "media/tagged.mp3",
      "image/rle_truecolour.tga", "tiff_sound/single.tif", "media/mpeg25.mp3",
      "image/colourmapped.tga", "media/mpeg2.mp3", "image/truecolour.tga",
      "tiff_sound/bigendian.tif", "media/clip4.smk", "image/rle_colourmapped.tga",
      "media/clip2.smk", "media/clip4.smk"}},
};

Bytes LaidInOrder(const SharedOrder& order) {
    Bytes bytes = Junk(7000, 1);
    std::uint32_t seed = 2;
    for (const char* name : order.files) {
        const Bytes file = ReadBytes(kFixtures / "walkers" / name);
        EXPECT_FALSE(file.empty()) << name;
        bytes.insert(bytes.end(), file.begin(), file.end());
        const Bytes junk = Junk(7000, seed++);
        bytes.insert(bytes.end(), junk.begin(), junk.end());
    }
    return bytes;
}

TEST_F(OneReadTest, RowsSharingAnExtensionGiveThePerKindNamesInEveryOrder) {
    LoadShipped();
    const std::map<std::string, Bytes> pre = {{"File0002.tga", {1}}, {"File0001.mp3", {2}}};
    for (const SharedOrder& order : kSharedOrders) {
        SCOPED_TRACE(order.name);
        WriteBytes(source, LaidInOrder(order));
        for (bool dryRun : {false, true}) {
            SCOPED_TRACE(dryRun ? "dry run" : "search");
            ModeRun perKind = Compare(AllRows(host), dryRun, pre);
            std::set<int> rowsWithFiles;
            for (const ToldHit& hit : perKind.hits) {
                if (hit.written) rowsWithFiles.insert(hit.row);
            }
            // Nearly every Targa, MPEG, TIFF and Smacker row wrote a file of its own (a frame
            // row passes over the frames of a tagged file that the tag's row wrote).
            EXPECT_GE(rowsWithFiles.size(), 12u) << ::testing::PrintToString(rowsWithFiles);
        }
    }
}

// A dry run names each file as the search names it, whatever the rows and their order: the
// names a row's files take are passed over by a later row of their extension.
TEST_F(OneReadTest, ADryRunNamesEveryFileAsTheSearchDoes) {
    LoadShipped();
    const std::map<std::string, Bytes> pre = {{"File0001.tga", {1}}, {"File0003.tga", {3}}};
    const auto names = [](const ModeRun& run) {
        std::map<std::pair<int, std::uint64_t>, std::string> named;
        for (const ToldHit& hit : run.hits) {
            if (hit.written) named[{hit.row, hit.offset}] = hit.name;
        }
        return named;
    };
    for (const SharedOrder& order : kSharedOrders) {
        SCOPED_TRACE(order.name);
        WriteBytes(source, LaidInOrder(order));
        for (SearchMode mode : {SearchMode::OneRead, SearchMode::PerKind}) {
            ModeOptions options;
            options.mode = mode;
            ModeRun searched = RunInMode(host, source, destination, AllRows(host), options, pre);
            options.dryRun = true;
            ModeRun dry = RunInMode(host, source, destination, AllRows(host), options, pre);
            EXPECT_EQ(names(dry), names(searched));
            EXPECT_EQ(dry.filesFound, searched.filesFound);
            EXPECT_EQ(dry.files, FilesIn(destination));  // nothing written
        }
    }
}

// A hit whose header does not hold is refused from the bytes the search already holds: the
// search reads the source once, window by window, and nothing more.
TEST_F(OneReadTest, AHitThatDoesNotHoldCostsNoRead) {
    LoadShipped();
    // Stray signatures of every walked kind with headers that cannot hold, many per window,
    // some close before a window's edge.
    const Bytes strays[] = {
        {0x42, 0x4D, 0xFF, 0xFF, 0xFF, 0x7F, 9, 9, 9, 9, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},  // BMP
        {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00,
         0x00, 0x13, 0xFF},                                // TGA
        {0xFF, 0xFB, 0xF0, 0x00, 0x33, 0x33, 0x33, 0x33},  // MPA
        {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x58, 0x58},
        {0x52, 0x49, 0x46, 0x46, 0x10, 0x00, 0x00, 0x00, 0x51, 0x51, 0x51, 0x51},  // RIFF
        {0xFF, 0xD8, 0xFF, 0x00, 0x00, 0x00},                                      // JPEG
        {0x4F, 0x67, 0x67, 0x53, 0x07, 0x00},                                      // Ogg
    };
    Bytes bytes(5 * 65535 + 3000, 0x11);
    std::size_t k = 0;
    for (std::size_t at = 50; at + 40 < bytes.size(); at += 997, ++k) {
        const Bytes& stray = strays[k % (sizeof strays / sizeof strays[0])];
        std::copy(stray.begin(), stray.end(), bytes.begin() + static_cast<long>(at));
    }
    for (std::size_t edge = 65535; edge < bytes.size(); edge += 65535) {
        std::copy(strays[0].begin(), strays[0].end(), bytes.begin() + static_cast<long>(edge - 5));
        std::copy(strays[1].begin(), strays[1].end(), bytes.begin() + static_cast<long>(edge - 30));
    }
    WriteBytes(source, bytes);
    for (int workers : {0, 3}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        ModeOptions options;
        options.dryRun = true;
        options.readAheadWorkers = workers;
        const ReadCount before = ReadsSoFar();
        ModeRun run = RunInMode(host, source, destination, AllRows(host), options);
        const ReadCount after = ReadsSoFar();
        EXPECT_GT(run.hits.size(), 200u);
        EXPECT_TRUE(run.files.empty());
        EXPECT_EQ(run.result.filesWritten, 0);
        // The look at the source's first and last bytes that tells its format, then six
        // windows, each read with the look-ahead past it.
        EXPECT_EQ(after.calls - before.calls, 2u + 6u);
        EXPECT_EQ(after.bytes - before.bytes,
                  kHeadBytes + kTailBytes + bytes.size() + 5 * kWindowLookahead);
    }
}

// A module's tag lies 1,080 bytes into it (an s3m's 44): each match stands for a file that
// starts that far before it, also when the start lies in an earlier window than the tag, or
// the tag straddles a window's edge; a tag too near the source's start is no file. Every
// module comes back whole, in the one read and in the per-kind passes, searching and dry.
TEST_F(OneReadTest, AFileWhoseSignatureLiesInsideItStartsBeforeTheMatch) {
    LoadShipped();
    const Bytes mod = ReadBytes(kFixtures / "walkers/tracker/four.mod");
    const Bytes s3m = ReadBytes(kFixtures / "walkers/tracker/plain.s3m");
    ASSERT_GT(mod.size(), 1084u);
    const std::size_t starts[] = {3000, 65535 - 500, 2 * 65535 - 1082, 4 * 65535 - 20};
    Bytes bytes = Junk(6 * 65535, 5);
    for (std::size_t start : starts) {
        std::copy(mod.begin(), mod.end(), bytes.begin() + static_cast<long>(start));
    }
    std::copy(s3m.begin(), s3m.end(), bytes.begin() + 3 * 65535 - 30);
    // A tag whose file would start before the source.
    std::copy(mod.begin() + 1080, mod.begin() + 1084, bytes.begin() + 200);
    WriteBytes(source, bytes);
    for (bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "search");
        ModeRun perKind = Compare(AllRows(host), dryRun);
        std::vector<std::uint64_t> modules;
        for (const ToldHit& hit : perKind.hits) {
            if (hit.written && hit.name.ends_with(".mod")) modules.push_back(hit.offset);
            if (hit.written && hit.name.ends_with(".s3m")) {
                EXPECT_EQ(hit.offset, 3 * 65535 - 30);
                EXPECT_EQ(hit.size, static_cast<std::int64_t>(s3m.size()));
            }
        }
        EXPECT_EQ(modules, std::vector<std::uint64_t>(std::begin(starts), std::end(starts)));
        if (!dryRun) {
            for (const char* name : {"File0001.mod", "File0004.mod"}) {
                EXPECT_EQ(perKind.files.at(name), mod) << name;
            }
        }
    }
}

// The cases shared with the other implementations, when they are beside the project (the
// build says where it looked); read in place, never copied in.
TEST_F(OneReadTest, TheConformanceCasesGiveThePerKindFiles) {
    const std::filesystem::path cases = VANTRELO_CONFORMANCE_CASES;
    if (!std::filesystem::is_directory(cases)) {
        GTEST_SKIP() << "no conformance cases at " << cases
                     << " (they lie beside the project, in ../shared/conformance)";
    }
    int searched = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cases)) {
        const std::filesystem::path at = entry.path();
        if (!std::filesystem::exists(at / "expected.txt")) continue;
        SCOPED_TRACE(at.string());
        std::ifstream catalogue(at / "catalogue.ini", std::ios::binary);
        std::stringstream text;
        text << catalogue.rdbuf();
        LoadCatalogue(text.str());
        std::ifstream kindsFile(at / "kinds.txt");
        std::string kinds;
        std::getline(kindsFile, kinds);
        while (!kinds.empty() && (kinds.back() == '\r' || kinds.back() == ' ')) kinds.pop_back();
        std::vector<int> rows;
        for (std::size_t i = 0; i < host.rows.size(); ++i) {
            const ListedRow& row = host.rows[i];
            bool chosen = kinds == "all" || (kinds == "graphics" && row.type == "Graphics") ||
                          (kinds == "audio" && row.type == "Audio") ||
                          (kinds == "video" && row.type == "Video");
            std::stringstream list(kinds);
            for (std::string kind; std::getline(list, kind, ',');) {
                chosen = chosen || strcasecmp(kind.c_str(), row.extension.c_str()) == 0;
            }
            if (chosen) rows.push_back(static_cast<int>(i));
        }
        std::map<std::string, Bytes> pre;
        if (std::filesystem::is_directory(at / "pre")) pre = FilesIn(at / "pre");
        std::filesystem::copy_file(at / "source.bin", source,
                                   std::filesystem::copy_options::overwrite_existing);
        Compare(rows, false, pre);
        ++searched;
    }
    EXPECT_GE(searched, 6);
}

// Kinds for the mixes: two rows of one extension, an invalid row, the walking size rules,
// structure walkers (one skipping the hits inside its own files), and two kinds that hit at
// the same positions.
const std::string kMixCatalogue =
    Section("BMP", "Graphics", "42 4D", "2") +            // 0
    Section("WAV", "Audio", "52 49 46 46", "4") +         // 1
    Section("bmp", "Graphics", "42 4D 36", "2") +         // 2: bmp again
    "[ANY]\ntype=Other\n\n" +                             // 3: ten wildcards
    Section("OGG", "Audio", "4F 67 67 53 00 02", "--") +  // 4: walks pages
    Section("PCX", "Graphics", "0A 05 01", "--") +        // 5: walks lines
    Section("PNG", "Graphics", "89 50 4E 47", "--") +     // 6
    "structure=png\ninnerhits=skip\n\n" +                 //
    Section("RIF", "Other", "52 49", "4") +               // 7: hits where WAV does
    Section("JPG", "Graphics", "FF D8 FF", "--") +        // 8: searches the window
    Section("GIF", "Graphics", "47 49 46 38", "--") +     // 9
    "structure=gif\n\n" +                                 //
    Section("bMp", "Graphics", "42 -- 36", "2") +         // 10: bmp a third time
    Section("WVE", "Audio", "-- -- 46 46", "4");          // 11: after leading wildcards

struct Mix {
    const char* name;
    std::vector<int> rows;
    // Each file at its offset, in a source of the given length.
    std::vector<std::pair<std::size_t, Bytes>> pieces;
    std::size_t length;
    std::map<std::string, Bytes> pre;
    bool dryRun = false;
};

// A bitmap-like hit: 42 4D and its size field. A third byte other than 00 (36 for the
// rows 42 4D 36) is the size's low byte, so the size is moved to fit it.
Bytes BmpHit(std::uint32_t size, std::uint8_t third) {
    if (third != 0) size = (size & ~0xFFu) | third;
    Bytes hit = Concat({{0x42, 0x4D}, LittleEndian32(size)});
    hit.resize(size, 0x5A);
    return hit;
}

Bytes Riff(std::uint32_t size) {
    Bytes hit = Concat({{0x52, 0x49, 0x46, 0x46}, LittleEndian32(size - 8)});
    hit.resize(size, 0x33);
    return hit;
}

std::vector<Mix> Mixes() {
    const Bytes ogg = Media("tone.ogg");
    const Bytes pcx = Media("picture.pcx");
    const Bytes png = Media("palette.png");
    const Bytes gif = Media("picture.gif");
    const Bytes jpg = Media("baseline.jpg");
    Bytes pngInPng = png;
    pngInPng.insert(pngInPng.begin() + 60, png.begin(), png.end());
    std::vector<Mix> mixes;
    mixes.push_back({"two rows of one extension, and a third",
                     {0, 1, 2, 10},
                     {{100, BmpHit(300, 0x36)},
                      {1000, BmpHit(200, 0x00)},
                      {5000, Riff(4000)},
                      {70000, BmpHit(70000, 0x36)},
                      {150000, BmpHit(100, 0x36)}},
                     200000,
                     {{"File0002.bmp", {1, 2, 3}}, {"File0004.bmp", {4}}}});
    mixes.push_back({"an invalid row in the middle",
                     {0, 1, 3, 4},
                     {{100, BmpHit(300, 0)}, {5000, Riff(4000)}, {9000, ogg}},
                     80000,
                     {}});
    mixes.push_back({"walking kinds beside fixed-field kinds",
                     {0, 4, 5, 6, 8, 9, 1},
                     {{10, pcx},
                      {20000, ogg},
                      {40000, pngInPng},
                      {65500, BmpHit(3000, 0)},
                      {70000, gif},
                      {90000, jpg},
                      {131000, ogg},
                      {200000, pcx},
                      {210000, Riff(500)}},
                     260000,
                     {}});
    mixes.push_back({"hits at the window edges for several kinds at once",
                     {0, 1, 4, 7, 2, 11},
                     {{65525, Riff(60)},
                      {65533, BmpHit(40, 0x36)},
                      {131060, Riff(2000)},
                      {131068, BmpHit(20, 0)},
                      {196600, ogg},
                      {196605 + 65530 - 6, Riff(100)}},
                     330000,
                     {}});
    Mix dry = mixes[2];
    dry.name = "a dry run of the walking kinds";
    dry.dryRun = true;
    mixes.push_back(dry);
    return mixes;
}

TEST_F(OneReadTest, TheAwkwardMixesGiveThePerKindFiles) {
    LoadCatalogue(kMixCatalogue);
    for (const Mix& mix : Mixes()) {
        SCOPED_TRACE(mix.name);
        Bytes bytes(mix.length, 0x11);
        for (const auto& [offset, piece] : mix.pieces) {
            ASSERT_LE(offset + piece.size(), bytes.size());
            std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<long>(offset));
        }
        WriteBytes(source, bytes);
        ModeRun perKind = Compare(mix.rows, mix.dryRun, mix.pre);
        EXPECT_GE(perKind.hits.size(), 2u);
    }
}

// A kind whose signature is all over a window: more hits than the threads reading ahead
// list, so the scan finds that window's hits itself.
TEST_F(OneReadTest, AWindowCrowdedWithHitsGivesThePerKindHits) {
    LoadCatalogue(kMixCatalogue + Section("CRD", "Other", "C7 D8", "2"));
    Bytes bytes = Lay(3 * 65535 + 500, {{100, BmpHit(300, 0)}, {140000, Riff(90)}});
    for (std::size_t at = 65535 + 8; at + 8 <= 2 * 65535; at += 8)
        bytes[at] = 0xC7, bytes[at + 1] = 0xD8;
    WriteBytes(source, bytes);
    const std::vector<int> rows = {0, 1, static_cast<int>(host.rows.size()) - 1};
    ModeRun perKind = Compare(rows, true);
    EXPECT_GT(perKind.hits.size(), 8000u);
}

// The hits that walks refuse, by the million in real binaries, are counted and mostly
// refused as they are found when the observer does not want each: the files, names and
// other hits are the per-kind passes', and each row's count is the number of hits they
// refused. Here: stray headers of real binaries, a window crowded with icon directories of
// no image (more than the threads list), directories whose first entry is wrong, real
// icons, pictures and modules among them, a module whose start lies in the window before
// its tag, and an icon header the source's end cuts.
TEST_F(OneReadTest, RefusedHitsCountedOrToldGiveThePerKindFiles) {
    LoadShipped();
    const std::filesystem::path walkers = kFixtures / "walkers";
    const Bytes mod = ReadBytes(walkers / "tracker" / "four.mod");
    Bytes bytes =
        Lay(5 * 65535 + 700, {{0, ReadBytes(walkers / "strays" / "tga.bin")},
                              {9000, ReadBytes(walkers / "strays" / "tgaid.bin")},
                              {20000, ReadBytes(walkers / "psd_ico" / "sizes.ico")},
                              {40000, ReadBytes(walkers / "image" / "truecolour.tga")},
                              {3 * 65535 - 500, mod},
                              {4 * 65535 + 100, ReadBytes(walkers / "psd_ico" / "pointer.cur")}});
    for (std::size_t at = 65535 + 16; at + 16 <= 2 * 65535; at += 8) {
        std::copy_n(Bytes{0, 0, 1, 0, 0, 0}.begin(), 6, bytes.begin() + static_cast<long>(at));
    }
    for (std::size_t at = 2 * 65535 + 16; at + 32 <= 2 * 65535 + 30000; at += 24) {
        const Bytes directory = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0, 0};
        std::copy(directory.begin(), directory.end(), bytes.begin() + static_cast<long>(at));
    }
    std::copy_n(Bytes{0, 0, 1, 0, 1, 0, 16}.begin(), 7, bytes.end() - 7);
    WriteBytes(source, bytes);
    for (bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "written");
        const ModeRun perKind = Compare(AllRows(host), dryRun);
        std::uint64_t refused = 0;
        for (const auto& [row, count] : RefusedByRow(perKind.hits)) refused += count;
        EXPECT_GT(refused, 9000u);
        EXPECT_GE(perKind.result.filesWritten, 4);
    }
}

// The same where hits lie inside other files: gzip signatures inside a gzip file (its stored
// blocks keep the bytes as they are), which the rows that pass over inner hits tell nothing
// of, and icon directories inside what the stream decodes to, searched with copies of the
// read's kinds; each row's count is still the number of hits told as refused one by one.
TEST_F(OneReadTest, RefusedHitsInsideOtherFilesAreCountedAsTheyAreTold) {
    LoadShipped();
    const Bytes gzip = ReadBytes(kFixtures / "engine" / "gzip_strays.gz");
    WriteBytes(source, Concat({Junk(3000, 2), gzip, Junk(70000, 3), gzip, Junk(500, 4)}));
    for (bool decompress : {false, true}) {
        SCOPED_TRACE(decompress ? "searching inside" : "not searching inside");
        ModeOptions told;
        told.dryRun = true;
        told.decompress = decompress;
        ModeOptions counted = told;
        counted.eachRefused = false;
        const ModeRun each = RunInMode(host, source, destination, AllRows(host), told);
        const ModeRun count = RunInMode(host, source, destination, AllRows(host), counted);
        EXPECT_EQ(count.refusedCounts, RefusedByRow(each.hits));
        EXPECT_EQ(count.hits, WithoutRefused(each.hits));
        EXPECT_EQ(count.result.filesWritten, each.result.filesWritten);
        EXPECT_FALSE(count.refusedCounts.empty());
    }
}

TEST_F(OneReadTest, AnInvalidRowEndsTheSearchAfterTheRowsBeforeItInOneRead) {
    LoadCatalogue(kMixCatalogue);
    WriteBytes(source, Lay(80000, {{100, BmpHit(300, 0)}, {5000, Riff(4000)}, {70000, Riff(90)}}));
    ModeRun run = RunInMode(host, source, destination, {0, 1, 3, 4}, {});
    EXPECT_EQ(run.result.outcome, SearchOutcome::Failed);
    EXPECT_EQ(run.messages, std::vector<std::string>{kInvalidFormatDefinition});
    EXPECT_EQ(run.files.size(), 3u);
    // One read for both kinds before the invalid row, named for the number of kinds.
    EXPECT_EQ(host.statuses.back(), "Searching 2 kinds of files...");
    EXPECT_EQ(host.progress.size(), 2u);
}

TEST_F(OneReadTest, RowsSharingAnExtensionAreReadOnceAndNamedAfterTheRead) {
    LoadCatalogue(kMixCatalogue);
    WriteBytes(source, Lay(1000, {{100, BmpHit(30, 0x36)}, {500, Riff(40)}}));
    host.statuses.clear();
    // The look at its first and last bytes that tells the source's format, one read of the
    // source, and a read of each hit's 4-byte size field (in a dry run, so that no copy
    // reads the files, as copies do where the kernel cannot copy them).
    ModeOptions dry;
    dry.dryRun = true;
    const ReadCount before = ReadsSoFar();
    RunInMode(host, source, destination, {0, 1, 2, 10}, dry);
    EXPECT_EQ(ReadsSoFar().calls - before.calls, 2u + 1u + 4u);
    EXPECT_EQ(ReadsSoFar().bytes - before.bytes, kHeadBytes + kTailBytes + 1000u + 4u * 4u);
    EXPECT_EQ(host.statuses, std::vector<std::string>{"Searching 4 kinds of files..."});
    ModeRun run = RunInMode(host, source, destination, {0, 1, 2, 10}, {});
    // Each bmp row took the same hit, each after the files of the rows before it.
    EXPECT_EQ(run.files.size(), 4u);
    EXPECT_EQ(run.files.count("File0003.bmp"), 1u);
}

// Ctrl-C during a one read: the window being searched is finished for every kind, each
// later hit in it cut after its first block; no later window is read.
// Walks of compressed streams that run long go on apart from the threads that read ahead
// while their hits wait: the files, their names and what is told of them stay those of the
// passes, for large streams, one that decodes to much from little, members back to back
// (two files end to end walk as one) and other kinds' files between them.
TEST_F(OneReadTest, CompressedStreamsWalkedApartGiveThePerKindFiles) {
    LoadShipped();
    auto walked = [](const char* name) {
        return ReadBytes(kFixtures / "walkers" / "compressed" / name);
    };
    // 4 MiB of zeros in 4 KiB of gzip.
    const Bytes packed = GzipOfZeros(4u << 20);
    ASSERT_FALSE(packed.empty());
    const Bytes gz = walked("fast.gz");
    const Bytes laid = Concat({Junk(5000, 1),        gz,
                               Junk(3000, 2),        walked("members.gz"),
                               Junk(700, 3),         gz,
                               walked("named.gz"),   Junk(4096, 4),
                               Media("picture.bmp"), packed,
                               Junk(100, 5),         walked("default.zlib"),
                               walked("blocks.xz"),  walked("frames.zst"),
                               Junk(333, 6),         walked("checked.lz4"),
                               walked("best.bz2"),   walked("plain.lzma"),
                               Junk(64, 7),          gz,
                               Junk(2000, 8)});
    WriteBytes(source, laid);
    std::vector<int> rows;
    for (std::size_t row = 0; row < host.rows.size(); ++row) {
        const std::string& extension = host.rows[row].extension;
        for (const char* kind : {"GZ", "ZLIB", "XZ", "ZST", "LZ4", "BZ2", "LZMA", "BMP"}) {
            if (extension == kind) rows.push_back(static_cast<int>(row));
        }
    }
    ASSERT_EQ(rows.size(), 8u);
    const ModeRun perKind =
        ExpectOneReadAsPerKind(host, source, destination, rows, false, {}, true);
    std::map<std::string, int> byExtension;
    for (const auto& [name, bytes] : perKind.files) {
        ++byExtension[name.substr(name.rfind('.') + 1)];
    }
    // The two files end to end are one of several members, as gzip reads them.
    EXPECT_EQ(byExtension["gz"], 5);
    EXPECT_EQ(perKind.files.at("File0003.gz"), Concat({gz, walked("named.gz")}));
    EXPECT_EQ(perKind.files.at("File0004.gz"), packed);
    EXPECT_EQ(byExtension["bmp"], 1);
    // Each stream this build can decode (the Windows build has no bzip2, xz, zstd or lz4).
    const std::pair<const char*, Codec> streams[] = {{"zlib", Codec::Zlib}, {"xz", Codec::Xz},
                                                     {"zst", Codec::Zstd},  {"lz4", Codec::Lz4},
                                                     {"bz2", Codec::Bzip2}, {"lzma", Codec::Lzma}};
    for (const auto& [extension, codec] : streams) {
        if (CanDecode(codec)) EXPECT_EQ(byExtension[extension], 1) << extension;
    }
    ExpectOneReadAsPerKind(host, source, destination, rows, true, {}, true);
}

// A stop while a walk goes on apart ends it: the search ends stopped, the hit told as such,
// and nothing of the stream written.
TEST_F(OneReadTest, AStopEndsAWalkThatGoesOnApart) {
    LoadShipped();
    // 256 MiB of zeros in a quarter of a megabyte of gzip: long to walk.
    const Bytes packed = GzipOfZeros(256u << 20);
    ASSERT_FALSE(packed.empty());
    WriteBytes(source, Concat({packed, Junk(300000, 4)}));
    int row = -1;
    for (std::size_t r = 0; r < host.rows.size(); ++r) {
        if (host.rows[r].extension == "GZ") row = static_cast<int>(r);
    }
    ASSERT_GE(row, 0);
    host.onPump = [](int) { g_stopRequested = 1; };
    host.pumps = 0;
    ModeRun run = RunInMode(host, source, destination, {row}, {SearchMode::OneRead});
    host.onPump = nullptr;
    EXPECT_EQ(run.result.outcome, SearchOutcome::Stopped);
    EXPECT_TRUE(run.files.empty());
    ASSERT_EQ(run.hits.size(), 1u);
    EXPECT_EQ(run.hits[0].offset, 0u);
    EXPECT_EQ(run.hits[0].reason, NoFileReason::Stopped);
}

TEST_F(OneReadTest, AStopEndsTheOneReadAfterTheCurrentWindow) {
    LoadCatalogue(kMixCatalogue);
    WriteBytes(source, Lay(300000, {{100, BmpHit(200000, 0)},
                                    {1000, Riff(100000)},
                                    {2000, BmpHit(50, 0)},
                                    {70000, Riff(50)},
                                    {140000, BmpHit(60, 0)}}));
    for (bool fallback : {false, true}) {
        SCOPED_TRACE(fallback ? "each kind's own search" : "one sweep");
        // The first pump is the first window's; the next is the first hit's first block.
        host.onPump = [](int pump) {
            if (pump == 2) g_stopRequested = 1;
        };
        host.pumps = 0;
        ModeRun run = RunInMode(host, source, destination, {0, 1}, {SearchMode::OneRead, fallback});
        host.onPump = nullptr;
        EXPECT_EQ(run.result.outcome, SearchOutcome::Stopped);
        ASSERT_EQ(run.hits.size(), 3u);
        EXPECT_EQ(run.hits[0].offset, 100u);
        EXPECT_EQ(run.hits[1].offset, 2000u);
        EXPECT_EQ(run.hits[2].offset, 1000u);
        EXPECT_EQ(run.files.at("File0001.bmp").size(), 65535u);
        EXPECT_EQ(run.files.at("File0002.bmp").size(), 50u);
        EXPECT_EQ(run.files.at("File0001.wav").size(), 65535u);
        EXPECT_TRUE(run.hits[0].cutByStop && run.hits[2].cutByStop);
        EXPECT_EQ(run.result.filesWritten, 3);
        EXPECT_EQ(run.files.size(), 3u);
    }
}

// A host may carry a stop flag of its own; the program's flag then stays as it was.
class OwnFlagHost : public RecordingHost {
  public:
    StopFlag& StopRequested() override { return flag; }
    StopFlag flag{0};
};

TEST_F(OneReadTest, ASearchTestsTheStopFlagOfItsHost) {
    LoadCatalogue(kMixCatalogue);
    WriteBytes(source, Lay(200000, {{100, BmpHit(100, 0)}, {140000, BmpHit(60, 0)}}));
    OwnFlagHost own;
    own.rows = host.rows;
    own.onPump = [&own](int) { own.flag = 1; };
    for (SearchMode mode : {SearchMode::OneRead, SearchMode::PerKind}) {
        own.flag = 0;
        ModeRun run = RunInMode(own, source, destination, {0, 1}, {mode});
        EXPECT_EQ(run.result.outcome, SearchOutcome::Stopped);
        EXPECT_EQ(run.files.size(), 1u);
    }
    EXPECT_EQ(g_stopRequested, 0);
}

}  // namespace
}  // namespace vantrelo::testing
