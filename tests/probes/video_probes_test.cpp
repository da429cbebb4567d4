// The Smacker rule (wmv shares the ASF rule, tested with wma) and the rest of the source for
// every extension without a rule.
#include "probes/probe_hit.h"

namespace vantrelo::testing {
namespace {

Bytes Smk(std::uint32_t width, std::uint32_t height, std::uint32_t frames) {
    return Concat({{'S', 'M', 'K', '2'},
                   LittleEndian32(width),
                   LittleEndian32(height),
                   LittleEndian32(frames)});
}

using VideoRuleTest = ProbeTest;

TEST_F(VideoRuleTest, SmkIsATenthOfTheWrappedProduct) {
    ExpectSizes("smk",
                {
                    {"320 x 200, 100 frames", Source(200, {{0, Smk(320, 200, 100)}}), 0, 640000},
                    {"640 x 480, 10,000 frames wraps negative",
                     Source(200, {{0, Smk(640, 480, 10000)}}), 0, -122296729},
                    {"1,920 x 1,080, 3,000 frames wraps positive",
                     Source(200, {{0, Smk(1920, 1080, 3000)}}), 0, 192583270},
                    {"a product of 25", Source(200, {{0, Smk(5, 5, 1)}}), 0, 2},
                    {"a product of -25 rounds toward zero",
                     Source(200, {{0, Smk(0xFFFFFFFB, 5, 1)}}), 0, -2},
                    {"12 bytes before the end: no frame count",
                     Source(112, {{100, Smk(320, 200, 100)}}), 100, 0},
                });
    // Cut to the rest of the source, with no limit.
    EXPECT_EQ(ResolvedSize(Source(200, {{0, Smk(1920, 1080, 3000)}}), 0, "smk"), 200);
}

TEST_F(VideoRuleTest, EveryOtherExtensionTakesTheRestOfTheSource) {
    for (const char* extension : {"bik", "xyz", "jpeg", "JPG", "og"}) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(RuleSize(Source(5000, {{1234, Smk(5, 5, 1)}}), 1234, extension), 5000 - 1234);
    }
}

}  // namespace
}  // namespace vantrelo::testing
