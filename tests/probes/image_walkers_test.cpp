// The image walkers on real files made by tests/fixtures/walkers/image/make_fixtures.sh: each
// file's exact length from junk around it, broken headers refused, files cut by the end of
// the source, stray signatures in random bytes, and the fixtures carved from a tar through
// vantrelo-cli with the shipped catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "probe_hit.h"
#include "support/run_program.h"
#include "walker_fixtures.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kImages =
    std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "image";

Bytes Fixture(const char* name) {
    return WalkerFixture("image", name);
}

// junk, file, junk: the file starts at before.
Bytes Between(std::size_t before, const Bytes& file, std::size_t after, std::uint32_t seed = 7) {
    return Concat({Junk(before, seed), file, Junk(after, seed + 1)});
}

struct Walked {
    const char* fixture;
    StructureWalker walker;
};

const Walked kFixtures[] = {
    {"baseline.jpg", WalkJpeg},
    {"progressive.jpg", WalkJpeg},
    {"restart.jpg", WalkJpeg},
    {"exif_thumbnail.jpg", WalkJpeg},
    {"truecolour.png", WalkPng},
    {"palette.png", WalkPng},
    {"sixteen_bit.png", WalkPng},
    {"grey_alpha.png", WalkPng},
    {"picture.gif", WalkGif},
    {"animated.gif", WalkGif},
    {"old87a.gif", WalkGif},
    {"truecolour.bmp", WalkBmp},
    {"palette.bmp", WalkBmp},
    {"rle8.bmp", WalkBmp},
    {"mono.bmp", WalkBmp},
    {"alpha_v5.bmp", WalkBmp},
    {"zero_size_field.bmp", WalkBmp},
    {"palette.pcx", WalkPcx},
    {"truecolour.pcx", WalkPcx},
    {"mono.pcx", WalkPcx},
    {"truecolour.tga", WalkTga},
    {"rle_truecolour.tga", WalkTga},
    {"colourmapped.tga", WalkTga},
    {"rle_colourmapped.tga", WalkTga},
    {"rle_grey.tga", WalkTga},
    {"rle_footer.tga", WalkTga},
};

class ImageWalkersTest : public ProbeTest {};

TEST_F(ImageWalkersTest, EachRealFileIsWalkedToItsLastByte) {
    for (const Walked& w : kFixtures) {
        SCOPED_TRACE(w.fixture);
        const Bytes file = Fixture(w.fixture);
        for (std::size_t before : {std::size_t{0}, std::size_t{1234}}) {
            const WalkResult result = Walk(Between(before, file, 3000), before, w.walker);
            EXPECT_EQ(result.status, WalkStatus::Holds) << before;
            EXPECT_EQ(result.size, file.size()) << before;
        }
    }
}

TEST_F(ImageWalkersTest, AnExifThumbnailIsSkippedByItsSegmentAndIsAHitOfItsOwn) {
    const Bytes file = Fixture("exif_thumbnail.jpg");
    // SOI, APP1 marker and length, "Exif\0\0", TIFF header, IFD0 (1 entry), IFD1 (3 entries).
    const std::size_t thumbnail = 2 + 4 + 6 + 8 + 18 + 42;
    ASSERT_EQ(file[thumbnail], 0xFF);
    ASSERT_EQ(file[thumbnail + 1], 0xD8);
    const std::size_t app1End = 4 + (std::size_t{file[4]} << 8 | file[5]);
    const WalkResult inner = Walk(Between(500, file, 500), 500 + thumbnail, WalkJpeg);
    EXPECT_EQ(inner.status, WalkStatus::Holds);
    EXPECT_EQ(inner.size, app1End - thumbnail);
}

// A JPEG with one long scan: stuffed FF 00 and restart markers at every distance from the
// reader's chunk and block edges, and fill bytes before the EOI.
TEST_F(ImageWalkersTest, AJpegScanIsFollowedAcrossChunksToTheMarkerAfterIt) {
    Bytes file = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 16, 0, 16, 1, 1,
                  0x11, 0,    0xFF, 0xDA, 0, 8,  1, 1, 0,  0, 63, 0};
    for (int k = 0; k < 150000; ++k) {
        if (k % 97 == 0) {
            file.insert(file.end(), {0xFF, 0x00});
        } else if (k % 1001 == 0) {
            file.insert(file.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + k % 8)});
        } else {
            file.push_back(static_cast<std::uint8_t>(k % 251));
        }
    }
    file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xD9});
    for (std::size_t before : {std::size_t{0}, std::size_t{3}, std::size_t{70001}}) {
        const WalkResult result = Walk(Between(before, file, 100), before, WalkJpeg);
        EXPECT_EQ(result.status, WalkStatus::Holds) << before;
        EXPECT_EQ(result.size, file.size()) << before;
    }
}

// PCX run lead bytes at every parity from the reader's chunk edges.
TEST_F(ImageWalkersTest, PcxRunsAreCountedAcrossChunks) {
    Bytes file = Fixture("truecolour.pcx");
    file.resize(128);
    file[4] = file[5] = file[6] = file[7] = 0;  // 100 x 200, one plane, 8 bits
    file[8] = 99;
    file[9] = 0;
    file[10] = 199;
    file[11] = 0;
    file[3] = 8;
    file[65] = 1;
    file[66] = 100;
    file[67] = 0;
    file.push_back(0x01);
    for (int k = 0; k < 9999; ++k) file.insert(file.end(), {0xC2, 0x05});
    file.push_back(0x02);
    const WalkResult result = Walk(Between(10, file, 100), 10, WalkPcx);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, file.size());
}

// A run packet past the last line, before the palette, as a real game's picture has it.
TEST_F(ImageWalkersTest, APcxRunPacketPastTheLastLineIsTakenBeforeThePalette) {
    Bytes file = Fixture("palette.pcx");
    ASSERT_EQ(file[file.size() - 769], 0x0C);
    file.insert(file.end() - 769, {0xC5, 0x00});
    const WalkResult result = Walk(Between(10, file, 100), 10, WalkPcx);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, file.size());
}

struct Broken {
    const char* what;
    const char* fixture;  // nullptr: bytes alone
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;
    StructureWalker walker;
    Bytes bytes = {};
};

TEST_F(ImageWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes baseline = Fixture("baseline.jpg");
    std::size_t frame = 0;
    for (std::size_t i = 2; i + 1 < baseline.size(); ++i) {
        if (baseline[i] == 0xFF && baseline[i + 1] == 0xC0) frame = i;
    }
    ASSERT_NE(frame, 0u);
    const std::size_t afterApp0 = 4 + (std::size_t{baseline[4]} << 8 | baseline[5]);

    const std::vector<Broken> cases = {
        {"jpeg: a reserved marker first", "baseline.jpg", {{3, 0x02}}, WalkJpeg},
        {"jpeg: a segment length of 1", "baseline.jpg", {{4, 0}, {5, 1}}, WalkJpeg},
        {"jpeg: no FF after a segment", "baseline.jpg", {{afterApp0, 0x12}}, WalkJpeg},
        {"jpeg: a frame whose length does not fit its components",
         "baseline.jpg",
         {{frame + 9, 2}},
         WalkJpeg},
        {"jpeg: a frame of precision 0", "baseline.jpg", {{frame + 4, 0}}, WalkJpeg},
        {"jpeg: an SOI inside", "baseline.jpg", {{afterApp0 + 1, 0xD8}}, WalkJpeg},
        {"jpeg: EOI before any scan", nullptr, {}, WalkJpeg, {0xFF, 0xD8, 0xFF, 0xD9}},
        {"jpeg: a scan before any frame",
         nullptr,
         {},
         WalkJpeg,
         {0xFF, 0xD8, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0x12, 0xFF, 0xD9}},
        {"png: IHDR's CRC wrong", "truecolour.png", {{29, 0x00}}, WalkPng},
        {"png: IHDR's length 14", "truecolour.png", {{11, 14}}, WalkPng},
        {"png: IDAT first", "truecolour.png", {{13, 'D'}, {14, 'A'}, {15, 'T'}}, WalkPng},
        {"png: a bit depth of 3", "truecolour.png", {{24, 3}}, WalkPng},
        {"png: colour type 5", "truecolour.png", {{25, 5}}, WalkPng},
        {"png: a chunk type with a digit", "truecolour.png", {{38, '1'}}, WalkPng},
        {"png: a chunk length of 2^31", "truecolour.png", {{33, 0x80}}, WalkPng},
        {"gif: version 88a", "picture.gif", {{4, '8'}}, WalkGif},
        {"gif: block introducer 00", "picture.gif", {{13 + 3 * 32, 0x00}}, WalkGif},
        {"gif: an unknown extension label",
         nullptr,
         {},
         WalkGif,
         {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0x55, 0, 0x3B}},
        {"gif: a trailer and no image",
         nullptr,
         {},
         WalkGif,
         {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}},
        {"gif: an image of width 0", nullptr, {}, WalkGif, {'G', 'I', 'F', '8', '9', 'a', 1,
                                                            0,   1,   0,   0,   0,   0,   0x2C,
                                                            0,   0,   0,   0,   0,   0,   1,
                                                            0,   0,   2,   1,   0,   0,   0x3B}},
        {"bmp: two planes", "truecolour.bmp", {{26, 2}}, WalkBmp},
        {"bmp: an info header of 41 bytes", "truecolour.bmp", {{14, 41}}, WalkBmp},
        {"bmp: 7 bits a pixel", "truecolour.bmp", {{28, 7}}, WalkBmp},
        {"bmp: compression 9", "truecolour.bmp", {{30, 9}}, WalkBmp},
        {"bmp: RLE8 at 24 bits", "truecolour.bmp", {{30, 1}}, WalkBmp},
        {"bmp: pixels inside the headers", "truecolour.bmp", {{10, 20}}, WalkBmp},
        {"bmp: width 0", "truecolour.bmp", {{18, 0}}, WalkBmp},
        {"bmp: more colours than 8 bits hold", "palette.bmp", {{47, 2}}, WalkBmp},
        {"pcx: encoding 0", "palette.pcx", {{2, 0}}, WalkPcx},
        {"pcx: 3 bits a pixel", "palette.pcx", {{3, 3}}, WalkPcx},
        {"pcx: no planes", "palette.pcx", {{65, 0}}, WalkPcx},
        {"pcx: five planes", "palette.pcx", {{65, 5}}, WalkPcx},
        {"pcx: Xmax below Xmin", "palette.pcx", {{4, 200}}, WalkPcx},
        {"pcx: lines shorter than the width", "palette.pcx", {{66, 2}}, WalkPcx},
        {"pcx: the reserved byte set", "palette.pcx", {{64, 1}}, WalkPcx},
        {"tga: image type 4", "truecolour.tga", {{2, 4}}, WalkTga},
        {"tga: 12 bits a pixel", "truecolour.tga", {{16, 12}}, WalkTga},
        {"tga: width 0", "truecolour.tga", {{12, 0}}, WalkTga},
        {"tga: interleave bits", "truecolour.tga", {{17, 0x40}}, WalkTga},
        {"tga: 8 alpha bits in a 24-bit pixel", "truecolour.tga", {{16, 24}, {17, 0x08}}, WalkTga},
        {"tga: an x origin past the width", "truecolour.tga", {{8, 0xFF}, {9, 0x7F}}, WalkTga},
        {"tga: a y origin past the height", "truecolour.tga", {{10, 0xFF}, {11, 0x7F}}, WalkTga},
        {"tga: an unusual origin and no footer", "truecolour.tga", {{8, 5}}, WalkTga},
        {"tga: colour-mapped without a map", "colourmapped.tga", {{1, 0}}, WalkTga},
        {"tga: a map of 20-bit entries", "colourmapped.tga", {{7, 20}}, WalkTga},
        {"tga: a map of no entries", "colourmapped.tga", {{5, 0}, {6, 0}}, WalkTga},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = c.fixture != nullptr ? Fixture(c.fixture) : c.bytes;
        for (const auto& [offset, value] : c.changes) {
            ASSERT_LT(offset, file.size());
            file[offset] = value;
        }
        const WalkResult result = Walk(Between(77, file, 2000), 77, c.walker);
        EXPECT_EQ(result.status, WalkStatus::DoesNotHold) << result.size;
    }
}

TEST_F(ImageWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    for (const Walked& w : kFixtures) {
        const std::string name = w.fixture;
        SCOPED_TRACE(name);
        Bytes file = Fixture(w.fixture);
        // A header the source cuts cannot be checked: no file.
        const Bytes header(file.begin(), file.begin() + 10);
        EXPECT_EQ(Walk(Between(300, header, 0), 300, w.walker).status, WalkStatus::DoesNotHold);
        // Inside the pixels: a file cut after them ends there, as one without a footer does.
        file.resize(name == "rle_footer.tga" ? 100 : file.size() * 2 / 3);
        const Bytes source = Between(300, file, 0);
        const WalkResult result = Walk(source, 300, w.walker);
        // Raw TGA pixels are counted from the header alone: past the end they are not believed.
        if (name == "truecolour.tga" || name == "colourmapped.tga" || name == "footer_only.tga") {
            EXPECT_EQ(result.status, WalkStatus::DoesNotHold);
            continue;
        }
        EXPECT_EQ(result.status, WalkStatus::CutAtEnd);
        EXPECT_EQ(result.size, file.size());
    }
}

// A TGA without a footer seeks one past its pixels: the next file's footer is not its own.
TEST_F(ImageWalkersTest, ATgaDoesNotTakeTheFooterOfTheFileAfterIt) {
    for (const char* first : {"rle_truecolour.tga", "truecolour.tga"}) {
        SCOPED_TRACE(first);
        Bytes file = Fixture(first);
        const std::size_t size = file.size();
        const Bytes next = Fixture("rle_footer.tga");
        file.insert(file.end(), next.begin(), next.end());
        const WalkResult result = Walk(Between(5, file, 100), 5, WalkTga);
        EXPECT_EQ(result.status, WalkStatus::Holds);
        EXPECT_EQ(result.size, size);
    }
}

// Stray headers in binary files come with origins no writer gives: such a header is believed
// only where the file's own footer closes it.
TEST_F(ImageWalkersTest, AnUnusualTgaOriginIsBelievedOnlyWithAFooter) {
    for (const char* name : {"footer_only.tga", "truecolour.tga"}) {
        SCOPED_TRACE(name);
        Bytes file = Fixture(name);
        const std::size_t size = file.size();
        file[8] = 5;  // x origin 5
        const WalkResult result = Walk(Between(5, file, 100), 5, WalkTga);
        if (std::string(name) == "footer_only.tga") {
            EXPECT_EQ(result.status, WalkStatus::Holds);
            EXPECT_EQ(result.size, size);
        } else {
            EXPECT_EQ(result.status, WalkStatus::DoesNotHold);
        }
    }
    // RLE packets the source cuts are the rest of a file only under a writer's header.
    Bytes cut = Fixture("rle_truecolour.tga");
    cut.resize(cut.size() * 2 / 3);
    EXPECT_EQ(Walk(Between(5, cut, 0), 5, WalkTga).status, WalkStatus::CutAtEnd);
    cut[8] = 5;
    EXPECT_EQ(Walk(Between(5, cut, 0), 5, WalkTga).status, WalkStatus::DoesNotHold);
}

TEST_F(ImageWalkersTest, AMultiPictureFileEndsWithItsLastPictureWhereThatPictureIsThere) {
    const Bytes file = Fixture("multi_picture.jpg");
    const std::size_t second = 1132;  // the first picture's length
    ASSERT_EQ(file[second], 0xFF);
    ASSERT_EQ(file[second + 1], 0xD8);

    // No SOI where the entry points: the first picture alone.
    Bytes moved = file;
    moved[second + 1] = 0x00;
    WalkResult result = Walk(Between(9, moved, 800), 9, WalkJpeg);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, second);

    // The source ends inside the second picture: the rest of the source.
    const Bytes cut(file.begin(), file.end() - 100);
    result = Walk(Between(9, cut, 0), 9, WalkJpeg);
    EXPECT_EQ(result.status, WalkStatus::CutAtEnd);
    EXPECT_EQ(result.size, cut.size());

    // The second picture's own hit gives it alone.
    result = Walk(Between(9, file, 800), 9 + second, WalkJpeg);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, file.size() - second);
}

TEST_F(ImageWalkersTest, AGifWithoutItsTrailerEndsAfterItsLastBlock) {
    Bytes file = Fixture("animated.gif");
    ASSERT_EQ(file.back(), 0x3B);
    file.pop_back();
    const WalkResult result = Walk(Between(40, file, 500, 9), 40, WalkGif);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, file.size());
}

TEST_F(ImageWalkersTest, ABitmapSizeFieldIsTakenOnlyWhereItAgreesWithTheHeader) {
    Bytes file = Fixture("truecolour.bmp");
    const std::size_t real = file.size();
    // Two bytes of padding that the writer counted in the field are the file's.
    Bytes padded = file;
    padded.insert(padded.end(), {0, 0});
    padded[2] = static_cast<std::uint8_t>(real + 2);
    padded[3] = static_cast<std::uint8_t>((real + 2) >> 8);
    WalkResult result = Walk(Between(40, padded, 500), 40, WalkBmp);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, real + 2);

    // A profile after the pixels that only the field counts is the file's.
    Bytes profiled = file;
    profiled.resize(real + 3000, 0x5A);
    profiled[2] = static_cast<std::uint8_t>(real + 3000);
    profiled[3] = static_cast<std::uint8_t>((real + 3000) >> 8);
    result = Walk(Between(40, profiled, 500), 40, WalkBmp);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, real + 3000);

    // A field far beyond the pixels: the computed end.
    file[5] = 0x10;
    result = Walk(Between(40, file, 500), 40, WalkBmp);
    EXPECT_EQ(result.status, WalkStatus::Holds);
    EXPECT_EQ(result.size, real);

    // The same field, the file cut: nothing agrees with what reaches past the end.
    file.resize(real / 2);
    result = Walk(Between(40, file, 0), 40, WalkBmp);
    EXPECT_EQ(result.status, WalkStatus::DoesNotHold);
}

TEST_F(ImageWalkersTest, StraySignaturesInRandomBytesGiveNoFile) {
    struct Stray {
        const char* what;
        Bytes signature;
        StructureWalker walker;
    };
    const std::vector<Stray> strays = {
        {"jpeg", {0xFF, 0xD8, 0xFF}, WalkJpeg},
        {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, WalkPng},
        {"gif", {'G', 'I', 'F', '8', '9', 'a'}, WalkGif},
        {"bmp", {'B', 'M'}, WalkBmp},
        {"pcx", {0x0A, 0x05, 0x01}, WalkPcx},
        {"tga", {0, 0, 2, 0, 0, 0, 0, 0}, WalkTga},
        {"tga rle", {0, 0, 10, 0, 0, 0, 0, 0}, WalkTga},
    };
    for (const Stray& s : strays) {
        SCOPED_TRACE(s.what);
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            Bytes source = Junk(20000, seed);
            std::copy(s.signature.begin(), s.signature.end(), source.begin() + 100);
            const WalkResult result = Walk(source, 100, s.walker);
            EXPECT_EQ(result.status, WalkStatus::DoesNotHold) << seed << ": " << result.size;
        }
    }
}

// Damaged copies of every fixture, most damage in the headers: a walk never claims more than
// the source holds, and a file it takes whole lies inside it.
TEST_F(ImageWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    std::mt19937 random(2026);
    for (const Walked& w : kFixtures) {
        SCOPED_TRACE(w.fixture);
        const Bytes file = Fixture(w.fixture);
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = file;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int k = 0; k < changes; ++k) {
                const std::size_t span =
                    random() % 2 == 0 ? std::min<std::size_t>(64, file.size()) : file.size();
                damaged[random() % span] = static_cast<std::uint8_t>(random());
            }
            const Bytes source = Between(20, damaged, random() % 2 == 0 ? 0 : 600, round);
            const WalkResult result = Walk(source, 20, w.walker);
            ASSERT_LE(result.size, source.size() - 20) << round;
            if (result.status == WalkStatus::DoesNotHold) ASSERT_EQ(result.size, 0u) << round;
            if (result.status == WalkStatus::CutAtEnd) ASSERT_EQ(result.size, source.size() - 20);
        }
    }
}

// The tar's members that each kind's search must give back, in the order they lie.
struct Carved {
    const char* kind;
    const char* written;  // the extension of its files
    std::vector<const char*> members;
};

std::map<std::string, std::pair<std::size_t, std::size_t>> TarMembers(const Bytes& tar) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> members;
    for (std::size_t header = 0; header + 512 <= tar.size();) {
        if (tar[header] == 0) break;
        std::string name(reinterpret_cast<const char*>(&tar[header]));
        std::string octal(reinterpret_cast<const char*>(&tar[header + 124]), 11);
        const std::size_t size = std::stoull(octal, nullptr, 8);
        members[name] = {header + 512, size};
        header += 512 + (size + 511) / 512 * 512;
    }
    return members;
}

TEST(ImageCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    const Bytes tar = ReadBytes(kImages / "images.tar");
    ASSERT_FALSE(tar.empty());
    const auto members = TarMembers(tar);
    // NAME:OFFSET:LENGTH is a picture inside a member, a hit of its own: the EXIF thumbnail,
    // the second picture of the multi-picture file.
    const std::vector<Carved> kinds = {
        {"jpg",
         "jpg",
         {"baseline.jpg", "exif_thumbnail.jpg", "exif_thumbnail.jpg:80:357", "multi_picture.jpg",
          "multi_picture.jpg:1132:410", "progressive.jpg", "restart.jpg"}},
        {"png", "png", {"grey_alpha.png", "palette.png", "sixteen_bit.png", "truecolour.png"}},
        {"gif", "gif", {"animated.gif", "old87a.gif", "picture.gif"}},
        {"bmp",
         "bmp",
         {"alpha_v5.bmp", "mono.bmp", "palette.bmp", "rle8.bmp", "truecolour.bmp",
          "zero_size_field.bmp"}},
        {"pcx", "pcx", {"mono.pcx", "palette.pcx", "truecolour.pcx"}},
        {"tga", "tga", {"footer_only.tga", "truecolour.tga"}},
        // Rows of one extension number on from each other's files, in row order.
        {"tgar", "tga", {"rle_footer.tga", "rle_truecolour.tga"}},
        {"tgac", "tga", {"colourmapped.tga"}},
        {"tgam", "tga", {"rle_colourmapped.tga"}},
        {"tgag", "tga", {"rle_grey.tga"}},
    };
    std::string list;
    for (const Carved& c : kinds) list += std::string(list.empty() ? "" : ",") + c.kind;

    TempDir dir;
    const auto destination = dir / "out";
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds", list,
                                  (kImages / "images.tar").string(), destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::vector<std::string> names;
    std::map<std::string, int> numbers;
    for (const Carved& c : kinds) {
        int& number = numbers[c.written];
        for (const char* member : c.members) {
            SCOPED_TRACE(member);
            Bytes expected;
            if (const char* colon = std::strchr(member, ':')) {
                const Bytes outer = ReadBytes(kImages / std::string(member, colon));
                char* rest = nullptr;
                const long offset = std::strtol(colon + 1, &rest, 10);
                const long length = std::strtol(rest + 1, nullptr, 10);
                ASSERT_LE(static_cast<std::size_t>(offset + length), outer.size());
                expected.assign(outer.begin() + offset, outer.begin() + offset + length);
            } else {
                ASSERT_EQ(members.count(member), 1u);
                expected = ReadBytes(kImages / member);
                const auto [offset, size] = members.at(member);
                ASSERT_EQ(size, expected.size());
            }
            char name[32];
            std::snprintf(name, sizeof name, "File%04d.%s", ++number, c.written);
            names.emplace_back(name);
            EXPECT_EQ(ReadBytes(destination / name), expected) << name;
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListNames(destination), names);
    EXPECT_EQ(run.out,
              "Operation finished.\nFound: " + std::to_string(names.size()) + " file(s).\n");
}

}  // namespace
}  // namespace vantrelo::testing
