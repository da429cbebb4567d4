// The record of what a search has written: ranges merge, and a lookup finds the range that
// holds an offset whatever order they came in.
#include <gtest/gtest.h>

#include "engine/written_ranges.h"

namespace vantrelo::testing {
namespace {

TEST(WrittenRangesTest, AnOffsetIsInsideExactlyTheRangesAdded) {
    WrittenRanges ranges;
    EXPECT_FALSE(ranges.Contains(0));
    ranges.Add(100, 200);
    ranges.Add(500, 600);
    ranges.Add(50, 120);   // overlaps the first from before
    ranges.Add(300, 300);  // empty
    ranges.Add(150, 520);  // joins the first two
    ranges.Add(1000, 5000);
    ranges.Add(2000, 3000);  // inside one already there
    const std::pair<std::uint64_t, bool> cases[] = {
        {49, false},  {50, true},   {199, true},  {300, true},  {599, true},
        {600, false}, {999, false}, {1000, true}, {4999, true}, {5000, false},
    };
    for (const auto& [offset, inside] : cases) {
        EXPECT_EQ(ranges.Contains(offset), inside) << offset;
    }
    ranges.Add(600, 1000);  // touching ranges merge into one
    EXPECT_TRUE(ranges.Contains(800));
    EXPECT_TRUE(ranges.Contains(4000));
    EXPECT_FALSE(ranges.Contains(~0ull));
}

}  // namespace
}  // namespace vantrelo::testing
