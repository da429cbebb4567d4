// The PCX rule: the header, the line walk over run-length data, and the walk's blocks.
#include "probes/probe_hit.h"

namespace vantrelo::testing {
namespace {

// A PCX header. The image's bottom edge (7) and plane count (3) are there to show that
// the rule reads neither: the line target is the vertical resolution.
Bytes PcxHeader(std::uint8_t version, std::uint16_t lineTarget, std::uint16_t bytesPerLine) {
    Bytes header = Source(128,
                          {{0, {0x0A, version, 0x01, 0x08}},
                           {10, LittleEndian16(7)},
                           {14, LittleEndian16(lineTarget)},
                           {65, {0x03}},
                           {66, LittleEndian16(bytesPerLine)}},
                          0x00);
    return header;
}

struct PcxCase {
    const char* what;
    Bytes source;
    std::int64_t size;      // the rule's size
    std::int64_t resolved;  // after the clamp
};

const Bytes kOvershoot(200, 0xC5);  // runs of 5: no line of 4 or 2 is ever completed again

using PcxRuleTest = ProbeTest;

TEST_F(PcxRuleTest, WalksLinesUntilTheTargetOrTheEndOfTheSource) {
    const PcxCase cases[] = {
        {"two runs of four complete two lines, and version 5 adds the palette",
         Source(1000,
                {{0, PcxHeader(5, 2, 4)}, {128, {0xC4, 0x11, 0xC4, 0x22}}, {132, kOvershoot}}),
         901, 901},
        {"the same with version 10 has no palette",
         Source(1000,
                {{0, PcxHeader(10, 2, 4)}, {128, {0xC4, 0x11, 0xC4, 0x22}}, {132, kOvershoot}}),
         132, 132},
        {"a run of 5 overshoots a line of 4: the walk runs to the end of the source",
         Source(150, {{0, PcxHeader(10, 2, 4)}, {128, {0xC5, 0x11}}}), 150, 150},
        {"literals complete lines one byte at a time",
         Source(300, {{0, PcxHeader(10, 3, 4)}, {140, kOvershoot}}), 140, 140},
        {"nothing after the header walks nothing", Source(128, {{0, PcxHeader(10, 2, 4)}}), 128,
         128},
        {"nothing after the header, version 5", Source(128, {{0, PcxHeader(5, 2, 4)}}), 897, 128},
        {"a target of 0 ends after the first step", Source(300, {{0, PcxHeader(10, 0, 4)}}), 129,
         129},
        {"a target of 0 whose first step completes a line walks to the end",
         Source(148, {{0, PcxHeader(10, 0, 1)}}), 148, 148},
        {"a run whose lead byte is the source's last byte counts 2",
         Source(131, {{0, PcxHeader(10, 5, 100)}, {130, {0xC4}}}), 132, 131},
    };
    for (const PcxCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RuleSize(c.source, 0, "pcx"), c.size);
        EXPECT_EQ(ResolvedSize(c.source, 0, "pcx"), c.resolved);
    }
}

TEST_F(PcxRuleTest, ARunSplitByABlockEndIsCountedOnce) {
    // The walk reads blocks of the window's length from 128 bytes after the hit, so with the
    // hit at 1,000 a block ends at 1,128 + 65,535; data offsets below count from 1,128.
    // Two bytes make a line; the filler 11 is a literal. Each case would overshoot into the
    // runs of 5 if it took the byte at the block's start the wrong way.
    constexpr std::size_t kHit = 1000;
    constexpr std::size_t kData = kHit + 128;
    struct SplitCase {
        const char* what;
        std::uint16_t lineTarget;
        Pieces data;  // at data offsets
        std::int64_t walked;
    };
    const SplitCase cases[] = {
        {"a lead byte ends the block: the value byte C5 opening the next is no lead",
         32769,
         {{65534, {0xC2, 0xC5, 0x11, 0x11}}, {65538, kOvershoot}},
         65538},
        {"a value byte ends the block: the next block's first byte is a lead",
         32768,
         {{65533, {0xC1, 0x11, 0xC2, 0x11}}, {65537, kOvershoot}},
         65537},
        {"a literal ends the block: the next block's first byte is examined",
         32768,
         {{65536, kOvershoot}},
         65536},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        Pieces pieces = {{kHit, PcxHeader(10, c.lineTarget, 2)}};
        for (const auto& [offset, bytes] : c.data) pieces.emplace_back(kData + offset, bytes);
        Bytes source = Source(kData + 65538 + kOvershoot.size(), pieces);
        EXPECT_EQ(RuleSize(source, kHit, "pcx"), 128 + c.walked);
    }
}

}  // namespace
}  // namespace vantrelo::testing
