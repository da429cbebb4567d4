// The HEIF and AVIF, JPEG 2000 and old QuickTime walkers, and the types the ISO media and
// Matroska walks name, on files the tools wrote (tests/fixtures/walkers/heif_jp2 and
// quicktime, with the scripts that made them; isobmff and matroska): exact lengths from junk
// at window edges, broken headers refused, cut and damaged copies, strays in random bytes
// and in real binaries, the tags of QuickTime's first boxes inside every ISO media file
// giving no file, and the fixtures carved from their tars through vantrelo-cli.
#include "walk_in_place.h"
#include "walker_checks.h"

namespace vantrelo::testing {
namespace {

const std::vector<Walked> kPictures = {
    {"picture.heic", WalkHeif}, {"magick.heic", WalkHeif},   {"general.heic", WalkHeif},
    {"picture.avif", WalkHeif}, {"yuv420.avif", WalkHeif},   {"sequence.avif", WalkHeif},
    {"picture.jp2", WalkJp2},   {"magick.jp2", WalkJp2},     {"marked.jpx", WalkJp2},
    {"open.jp2", WalkJp2},      {"tiled.j2k", WalkJ2k},      {"layers.j2k", WalkJ2k},
};

const std::vector<Walked> kMovies = {
    {"wide_first.mov", WalkQuickTime}, {"mdat_first.mov", WalkQuickTime},
    {"moov_first.mov", WalkQuickTime}, {"free_first.mov", WalkQuickTime},
    {"skip_first.mov", WalkQuickTime},
};

class PictureWalkersTest : public WalkerChecks {
  protected:
    PictureWalkersTest() : WalkerChecks("heif_jp2") {}
};

class OldQuickTimeWalkersTest : public WalkerChecks {
  protected:
    OldQuickTimeWalkersTest() : WalkerChecks("quicktime") {}
};

TEST_F(PictureWalkersTest, EachRealFileIsWalkedToItsLastByte) {
    ExpectEachWalkedWhole(kPictures);
}

TEST_F(OldQuickTimeWalkersTest, EachRealFileIsWalkedToItsLastByte) {
    ExpectEachWalkedWhole(kMovies);
}

// The type each walk names: by the file type box's brands (a picture of the general brand
// mif1 by its compatible ones), the document type and tracks, the codestream's box.
TEST_F(PictureWalkersTest, EachFileNamesItsType) {
    struct Named {
        const char* group;
        const char* file;
        StructureWalker walker;
        const char* type;
    };
    const Named cases[] = {
        {"heif_jp2", "picture.heic", WalkHeif, "heic"},
        {"heif_jp2", "general.heic", WalkHeif, "heic"},
        {"heif_jp2", "picture.avif", WalkHeif, "avif"},
        {"heif_jp2", "sequence.avif", WalkHeif, "avif"},
        {"heif_jp2", "picture.jp2", WalkJp2, "jp2"},
        {"heif_jp2", "open.jp2", WalkJp2, "jp2"},
        {"heif_jp2", "marked.jpx", WalkJp2, "jpx"},
        {"heif_jp2", "tiled.j2k", WalkJ2k, "j2k"},
        {"quicktime", "mdat_first.mov", WalkQuickTime, "mov"},
        {"quicktime", "video.m4v", WalkMp4, "m4v"},
        {"quicktime", "clip.3g2", Walk3gp, "3g2"},
        {"isobmff", "plain.mp4", WalkMp4, "mp4"},
        {"isobmff", "zero_size.mp4", WalkMp4, "mp4"},
        {"isobmff", "clip.mov", WalkMov, "mov"},
        {"isobmff", "clip.3gp", Walk3gp, "3gp"},
        {"isobmff", "tone.m4a", WalkM4a, "m4a"},
        {"matroska", "clip.mkv", WalkMkv, "mkv"},
        {"matroska", "remuxed.mkv", WalkMkv, "mkv"},
        {"matroska", "sound.mka", WalkMkv, "mka"},
        {"matroska", "clip.webm", WalkWebm, "webm"},
        {"matroska", "live.webm", WalkWebm, "webm"},
    };
    for (const Named& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = WalkerFixture(c.group, c.file);
        const WalkResult result = Walk(Between(64, file, 700), 64, c.walker);
        EXPECT_EQ(result.status, WalkStatus::Holds);
        EXPECT_EQ(result.size, file.size());
        ASSERT_NE(result.extension, nullptr);
        EXPECT_STREQ(result.extension, c.type);
    }
}

// The heic and avif rows share the mp4 row's signature: each walk takes its own type alone,
// and the mp4 walk neither.
TEST_F(PictureWalkersTest, EachPictureWalkTakesItsOwnTypeAlone) {
    for (const char* name : {"picture.heic", "general.heic", "picture.avif", "sequence.avif"}) {
        SCOPED_TRACE(name);
        const bool avif = std::string(name).ends_with(".avif");
        const Bytes source = Between(10, Fixture(name), 100);
        EXPECT_EQ(Walk(source, 10, WalkHeic).status,
                  avif ? WalkStatus::DoesNotHold : WalkStatus::Holds);
        EXPECT_EQ(Walk(source, 10, WalkAvif).status,
                  avif ? WalkStatus::Holds : WalkStatus::DoesNotHold);
        EXPECT_EQ(Walk(source, 10, WalkMp4).status, WalkStatus::DoesNotHold);
    }
}

TEST_F(PictureWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes heic = Fixture("picture.heic");
    const Bytes j2k = Fixture("tiled.j2k");
    // The first tile-part's SOT: its Psot, and the tile index.
    const Bytes marker = {0xFF, 0x90};
    const std::size_t sot = static_cast<std::size_t>(
        std::search(j2k.begin(), j2k.end(), marker.begin(), marker.end()) - j2k.begin());
    ASSERT_LT(sot, j2k.size());
    ExpectBrokenGiveNoFile({
        {"heic: the picture handler another", "picture.heic", {{56, 'v'}}, WalkHeif},
        {"heic: the meta box one byte longer", "picture.heic",
         {{31, static_cast<std::uint8_t>(heic[31] + 1)}}, WalkHeif},
        {"heic: a movie brand", "picture.heic", {{8, 'i'}, {9, 's'}, {10, 'o'}, {11, 'm'}}, WalkHeif},
        {"avif: a brand of no letters", "picture.avif", {{20, 0x01}}, WalkHeif},
        {"jp2: the signature box", "picture.jp2", {{11, 0x0B}}, WalkJp2},
        {"jp2: another brand", "picture.jp2", {{22, 'm'}}, WalkJp2},
        {"jp2: no header box", "picture.jp2", {{36, 'x'}}, WalkJp2},
        {"jp2: the codestream box without SOC", "picture.jp2", {{85, 0x4E}}, WalkJp2},
        {"j2k: SIZ's length not its components'", "tiled.j2k", {{5, 0x2A}}, WalkJ2k},
        {"j2k: no component", "tiled.j2k", {{40, 0}, {41, 0}}, WalkJ2k},
        {"j2k: a tile index past the tiles", "tiled.j2k", {{sot + 4, 0x7F}}, WalkJ2k},
        {"j2k: a tile-part one byte short", "tiled.j2k",
         {{sot + 9, static_cast<std::uint8_t>(j2k[sot + 9] - 1)}}, WalkJ2k},
    });
}

TEST_F(OldQuickTimeWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes mdat = Fixture("mdat_first.mov");
    ExpectBrokenGiveNoFile({
        {"wide of 16 bytes", "wide_first.mov", {{3, 16}}, WalkQuickTime},
        {"free of 1 MiB", "free_first.mov", {{1, 0x10}}, WalkQuickTime},
        {"the media data one byte short", "mdat_first.mov",
         {{3, static_cast<std::uint8_t>(mdat[3] - 1)}}, WalkQuickTime},
        {"no movie header", "moov_first.mov", {{12, 'x'}}, WalkQuickTime},
    });
}

TEST_F(PictureWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    ExpectCutFilesGiveTheRest(kPictures, 20);
}

// A movie whose media data comes first tells nothing of itself until its movie box: cut
// before it, it gives no file; cut after its movie box, the rest.
TEST_F(OldQuickTimeWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestOrNothing) {
    for (const auto& [name, status] :
         {std::pair{"wide_first.mov", WalkStatus::DoesNotHold},
          {"mdat_first.mov", WalkStatus::DoesNotHold}, {"moov_first.mov", WalkStatus::CutAtEnd}}) {
        SCOPED_TRACE(name);
        Bytes file = Fixture(name);
        file.resize(file.size() * 3 / 5);
        const WalkResult result = Walk(Concat({Junk(200, 4), file}), 200, WalkQuickTime);
        EXPECT_EQ(result.status, status);
        if (status == WalkStatus::CutAtEnd) EXPECT_EQ(result.size, file.size());
    }
}

// Each box a QuickTime row's tag names lies inside every ISO media file: from there, its
// offsets count from another start, and the walk gives no file.
TEST_F(OldQuickTimeWalkersTest, TheTagsInsideIsoMediaFilesGiveNoFile) {
    const std::filesystem::path fixtures = std::filesystem::path(VANTRELO_FIXTURES) / "walkers";
    for (const char* name : {"isobmff/plain.mp4", "isobmff/faststart.mp4", "isobmff/clip.mov",
                             "isobmff/clip.3gp", "isobmff/tone.m4a", "quicktime/video.m4v",
                             "quicktime/clip.3g2", "isobmff/large_size.mp4"}) {
        SCOPED_TRACE(name);
        for (const char* tag : {"moov", "mdat", "free", "wide", "skip"}) {
            const std::vector<std::uint64_t> found =
                FilesAtTags(fixtures / name, tag, 4, WalkQuickTime);
            EXPECT_TRUE(found.empty()) << tag << " at " << (found.empty() ? 0 : found[0]);
        }
    }
}

TEST_F(PictureWalkersTest, StraySignaturesInRandomBytesAndRealBinariesGiveNoFile) {
    const Bytes jp2Signature = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    ExpectStraysGiveNoFile({
        {"heic", {{0, {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0}}},
         WalkHeif},
        {"avif and a meta box",
         {{0, {0, 0, 0, 16, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0}},
          {16, {0, 0, 0, 40, 'm', 'e', 't', 'a', 0, 0, 0, 0}}},
         WalkHeif},
        {"jp2", {{0, jp2Signature}}, WalkJp2},
        {"jp2 and its file type",
         {{0, jp2Signature},
          {12, {0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}}},
         WalkJp2},
        {"j2k", {{0, {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x2F, 0x00, 0x00}}}, WalkJ2k},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        EXPECT_TRUE(FilesAtTags(binary, "ftyp", 4, WalkHeif).empty());
        EXPECT_TRUE(FilesAtTags(binary, "jP  ", 4, WalkJp2).empty());
        EXPECT_TRUE(FilesAtTags(binary, "\xFF\x4F\xFF\x51", 0, WalkJ2k).empty());
    }
}

TEST_F(OldQuickTimeWalkersTest, StrayTagsInRandomBytesAndRealBinariesGiveNoFile) {
    ExpectStraysGiveNoFile({
        {"wide, media data", {{0, {0, 0, 0, 8, 'w', 'i', 'd', 'e', 0, 0, 0x10, 0, 'm', 'd', 'a', 't'}}},
         WalkQuickTime},
        {"media data, then a movie box",
         {{0, {0, 0, 0, 16, 'm', 'd', 'a', 't'}}, {16, {0, 0, 0, 100, 'm', 'o', 'o', 'v'}}},
         WalkQuickTime},
        {"movie box and header",
         {{0, {0, 0, 0, 116, 'm', 'o', 'o', 'v', 0, 0, 0, 108, 'm', 'v', 'h', 'd'}}},
         WalkQuickTime},
        {"free", {{0, {0, 0, 0, 8, 'f', 'r', 'e', 'e', 0, 0, 1, 0, 'm', 'd', 'a', 't'}}},
         WalkQuickTime},
    });
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        for (const char* tag : {"moov", "mdat", "free", "wide", "skip"}) {
            EXPECT_TRUE(FilesAtTags(binary, tag, 4, WalkQuickTime).empty()) << tag;
        }
    }
}

TEST_F(PictureWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(kPictures, 2030, 120);
}

TEST_F(OldQuickTimeWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    ExpectDamageNeverClaimsMore(kMovies, 2031, 64);
}

TEST(PictureMovieCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    ExpectCarvedFromTar("heif_jp2", "heif_jp2.tar", "heic,avif,jp2",
                        {{"heic", {"general.heic", "magick.heic", "picture.heic"}},
                         {"avif", {"picture.avif", "sequence.avif", "yuv420.avif"}},
                         {"jp2", {"magick.jp2", "open.jp2", "picture.jp2"}},
                         {"jpx", {"marked.jpx"}}});
    // The rows of the first boxes number on from each other in row order: wide, free, skip,
    // movie, media data.
    ExpectCarvedFromTar("quicktime", "quicktime.tar", "mov",
                        {{"mov",
                          {"wide_first.mov", "free_first.mov", "skip_first.mov", "moov_first.mov",
                           "mdat_first.mov"}}});
}

}  // namespace
}  // namespace vantrelo::testing
