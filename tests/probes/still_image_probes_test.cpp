// The still-image rules other than PCX: dimensions times a fixed factor, in 32-bit
// arithmetic, read from real hits over temporary sources.
#include "probes/probe_hit.h"

namespace vantrelo::testing {
namespace {

using StillImageRuleTest = ProbeTest;

// A baseline start-of-frame segment: FF C0, length, precision, height, width.
Bytes Sof0(std::uint16_t height, std::uint16_t width) {
    // Sof0(480, 640) gives FF C0 00 11 08 01 E0 02 80: the height starts 5 bytes after the FF and
    // the width 7, both high byte first.
    return Concat({{0xFF, 0xC0, 0x00, 0x11, 0x08}, BigEndian16(height), BigEndian16(width)});
}

const Bytes kJpegStart = {0xFF, 0xD8, 0xFF, 0xE0};

TEST_F(StillImageRuleTest, JpgTakesTheLastBaselineFrameInTheWindowFromTheHit) {
    // The size is height times width, halved: 480 x 640 / 2 = 153,600. The boundary cases show
    // windows of 65,535 bytes laid from the start of the source and not from the hit. Offset
    // 65,534 is the first window's last byte, so an FF there has its C0 in the next window and is
    // missed, while a pair at 65,533 fits. The hit at 65,500 misses a frame just 40 bytes on for
    // the same reason.
    ExpectSizes(
        "jpg",
        {
            {"640 x 480", Source(2000, {{0, kJpegStart}, {200, Sof0(480, 640)}}), 0, 153600},
            {"a thumbnail's frame, then the main image's: the second decides",
             Source(2000, {{0, kJpegStart}, {100, Sof0(60, 80)}, {900, Sof0(480, 640)}}), 0,
             153600},
            {"no FF C0: a progressive frame (FF C2) only",
             Source(2000, {{0, kJpegStart},
                           {200, {0xFF, 0xC2, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80}}}),
             0, 0},
            {"a frame before the hit is not seen",
             Source(2000, {{50, Sof0(480, 640)}, {100, kJpegStart}}), 100, 0},
            {"a hit in the window's second half is searched to the window's end",
             Source(70000, {{40000, kJpegStart}, {65000, Sof0(480, 640)}}), 40000, 153600},
            {"FF C0 only in the next window",
             Source(70000, {{65500, kJpegStart}, {65540, Sof0(480, 640)}}), 65500, 0},
            {"FF C0 straddling the window's end",
             Source(70000, {{65000, kJpegStart}, {65534, Sof0(480, 640)}}), 65000, 0},
            {"FF C0 ending on the window's last byte: its fields are read from the next window",
             Source(70000, {{65000, kJpegStart}, {65533, Sof0(108, 176)}}), 65000, 9504},
            {"a later frame whose fields pass the end keeps the earlier frame's missing bytes",
             // The second FF C0 lies six bytes before the end: only its height's high byte (00)
             // exists, so the height is 00 E0 and the width 640 stays.
             Source(1000, {{0, kJpegStart},
                           {100, Sof0(480, 640)},
                           {994, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00}}}),
             0, 224 * 640 / 2},
        });
}

TEST_F(StillImageRuleTest, JpgDimensionsWhoseProductPassesTwoToThe31AreNegative) {
    // 65,535 x 65,535 is 4,294,836,225, which 32 signed bits read as -131,071. RuleSize gives the
    // size before the limit and the cut, so the sign can still be seen.
    EXPECT_LT(RuleSize(Source(2000, {{0, kJpegStart}, {200, Sof0(65535, 65535)}}), 0, "jpg"), 0);
    // Above the image limit of 50,000,000 the size becomes 0 before any cut at the end of the
    // source; at the limit it stays.
    EXPECT_EQ(ResolvedSize(Source(2000, {{0, kJpegStart}, {200, Sof0(10000, 10001)}}), 0, "jpg"),
              0);
    // 10,000 x 10,000 / 2 is exactly 50,000,000, so the size is kept and then cut to the 2,000
    // bytes the source has. One column more gives 50,005,000, which is over the limit.
    EXPECT_EQ(ResolvedSize(Source(2000, {{0, kJpegStart}, {200, Sof0(10000, 10000)}}), 0, "jpg"),
              2000);
}

Bytes Png(std::uint32_t width, std::uint32_t height, std::uint8_t colourType) {
    // The width lies 16 bytes from the start, the height 20 and the colour type 25, right after
    // the bit depth of 8.
    return Concat({{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                    0x48, 0x44, 0x52},
                   BigEndian32(width),
                   BigEndian32(height),
                   {0x08, colourType, 0x00, 0x00, 0x00}});
}

TEST_F(StillImageRuleTest, PngCountsTruecolourOnceAndEveryOtherColourTypeThreeTimes) {
    // 640 x 480 is 307,200, and three times that is 921,600. 65,537 x 65,536 is 2^32 + 65,536, so
    // 65,536 remains. In the last case the source ends after the height's two high bytes, both 0.
    // The low bytes that hold 480 are missing, so the height reads as 0 and so does the product.
    ExpectSizes(
        "png",
        {
            {"colour type 2", Source(100, {{0, Png(640, 480, 2)}}), 0, 307200},
            {"colour type 3 (palette)", Source(100, {{0, Png(640, 480, 3)}}), 0, 921600},
            {"colour type 6 (with alpha)", Source(100, {{0, Png(640, 480, 6)}}), 0, 921600},
            {"colour type 0 (grey)", Source(100, {{0, Png(640, 480, 0)}}), 0, 921600},
            {"65,537 x 65,536 wraps to 65,536", Source(100, {{0, Png(65537, 65536, 2)}}), 0, 65536},
            {"a hit at the end reads the missing bytes as 0", Source(40, {{18, Png(640, 480, 2)}}),
             18, 0},
        });
}

Bytes Dds(std::uint32_t height, std::uint32_t width) {
    return Concat({{0x44, 0x44, 0x53, 0x20, 0x7C, 0x00, 0x00, 0x00, 0x07, 0x10, 0x00, 0x00},
                   LittleEndian32(height),
                   LittleEndian32(width)});
}

TEST_F(StillImageRuleTest, DdsCountsSixBytesAPixelAndTheHeader) {
    // 256 x 256 x 6 is 393,216, plus 128 for the signature and header. In the last case the pixel
    // count is 2^32, which wraps to 0 and leaves the 128.
    ExpectSizes("dds", {
                           {"256 x 256", Source(200, {{0, Dds(256, 256)}}), 0, 393344},
                           {"1,024 x 1,024", Source(200, {{0, Dds(1024, 1024)}}), 0, 6291584},
                           {"65,536 x 65,536 wraps to the header alone",
                            Source(200, {{0, Dds(65536, 65536)}}), 0, 128},
                       });
}

Bytes Gif(std::uint16_t width, std::uint16_t height) {
    return Concat(
        {{0x47, 0x49, 0x46, 0x38, 0x39, 0x61}, LittleEndian16(width), LittleEndian16(height)});
}

TEST_F(StillImageRuleTest, GifCountsOneByteAPixel) {
    // With 7 bytes left, the hit has the six of the signature and the width's low byte, 0x80. The
    // missing height reads as 0, so the product is 0.
    ExpectSizes("gif", {
                           {"640 x 480", Source(100, {{0, Gif(640, 480)}}), 0, 307200},
                           {"65,535 x 65,535 is negative", Source(100, {{0, Gif(65535, 65535)}}), 0,
                            -131071},
                           {"7 bytes before the end: the width's low byte only, height 0",
                            Source(107, {{100, Gif(640, 480)}}), 100, 0},
                       });
}

Bytes Tga(std::uint16_t width, std::uint16_t height) {
    return Concat({{0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                   LittleEndian16(width),
                   LittleEndian16(height),
                   {0x18, 0x00}});
}

TEST_F(StillImageRuleTest, TgaCountsFiveBytesAPixel) {
    // 65,535 x 65,535 wraps to -131,071 in 32 bits, and five times that is -655,355.
    ExpectSizes("tga", {
                           {"640 x 480", Source(100, {{0, Tga(640, 480)}}), 0, 1536000},
                           {"65,535 x 65,535 wraps to -655,355",
                            Source(100, {{0, Tga(65535, 65535)}}), 0, -655355},
                       });
}

// An image file directory whose entries hold the values given, each as a LONG.
Bytes Ifd(std::initializer_list<std::uint32_t> values) {
    // An entry takes 12 bytes with its value 8 bytes in, so the values lie 10, 22 and 34 bytes
    // from the directory's start. Tags count up from 256 whatever the values are. No
    // next-directory offset follows the last entry.
    Bytes ifd = LittleEndian16(static_cast<std::uint16_t>(values.size()));
    std::uint16_t tag = 256;
    for (std::uint32_t value : values) {
        ifd = Concat({ifd, LittleEndian16(tag++), LittleEndian16(4), LittleEndian32(1),
                      LittleEndian32(value)});
    }
    return ifd;
}

Bytes TiffStart(std::int32_t ifdDistance) {
    // The cast keeps the bits of a negative distance: -280 is stored as 0xFFFFFEE8.
    return Concat(
        {{0x49, 0x49, 0x2A, 0x00}, LittleEndian32(static_cast<std::uint32_t>(ifdDistance))});
}

TEST_F(StillImageRuleTest, TifMultipliesTwoDirectoryValuesByFour) {
    // With a leading 0, the second and third entries give 40 x 30 x 4 = 4,800. The negative offset
    // leads from the hit at 300 to 300 - 280 = 20, where the directory lies. The big-endian 8
    // reads as 0x08000000 in the other byte order, far beyond the 200 bytes.
    ExpectSizes("tif",
                {
                    {"first and second values 1,000",
                     Source(200, {{0, TiffStart(8)}, {8, Ifd({1000, 1000, 8})}}), 0, 4000000},
                    {"a first value of 0 takes the second and third",
                     Source(200, {{0, TiffStart(8)}, {8, Ifd({0, 40, 30, 8})}}), 0, 4800},
                    {"a negative directory offset points before the hit",
                     Source(400, {{20, Ifd({40, 30})}, {300, TiffStart(-280)}}), 300, 4800},
                    {"a directory before the start of the source reads nothing",
                     Source(400, {{0, TiffStart(-100)}}), 0, 0},
                    {"a big-endian offset is read little-endian and points past the end",
                     Source(200, {{0, {0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08}},
                                  {8, Ifd({40, 30})}}),
                     0, 0},
                    {"65,536 x 65,536 wraps to 0",
                     Source(200, {{0, TiffStart(8)}, {8, Ifd({65536, 65536})}}), 0, 0},
                });
}

}  // namespace
}  // namespace vantrelo::testing
