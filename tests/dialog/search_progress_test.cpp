// The status line's progress text on its own: the time left as it is written, and a new
// read that starts its rate afresh.
#include <gtest/gtest.h>

#include "core/duration_text.h"
#include "dialog/search_progress.h"

namespace vantrelo::testing {
namespace {

TEST(SearchProgressTest, TheTimeLeftIsMinutesAndSecondsOrHoursToo) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0:00"}, {7, "0:07"}, {754, "12:34"}, {3599, "59:59"}, {7384, "2:03:04"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text);
}

TEST(SearchProgressTest, ANewReadKnowsNoTimeLeftUntilItHasARate) {
    using namespace std::chrono_literals;
    SearchProgress progress;
    progress.Searching("Searching *.WAV files...");
    const SearchProgress::Clock::time_point start{};
    EXPECT_TRUE(progress.Read(0, 1000, 0, start));
    EXPECT_EQ(progress.Text(), "Searching *.WAV files... 0 found");
    EXPECT_FALSE(progress.Read(100, 1000, 2, start + 100ms));
    EXPECT_TRUE(progress.Read(250, 1000, 2, start + 2s));
    EXPECT_EQ(progress.Text(), "Searching *.WAV files... 2 found, 0:06 left");
    // A second read (a pass of its own) starts again from nothing.
    EXPECT_TRUE(progress.Read(0, 1000, 2, start + 3s));
    EXPECT_EQ(progress.Text(), "Searching *.WAV files... 2 found");
    EXPECT_EQ(progress.FinalText(3), "Searching *.WAV files... 3 found");
}

}  // namespace
}  // namespace vantrelo::testing
