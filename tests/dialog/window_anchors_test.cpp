// How the controls follow a larger window, the status line's room and the last column's
// width: the rules both faces place their controls by.
#include <gtest/gtest.h>

#include "dialog/window_anchors.h"

namespace vantrelo {
namespace {

bool Same(const ControlPlace& a, const ControlPlace& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(WindowAnchorsTest, EachAnchorMovesOrGrowsItsEdge) {
    const ControlPlace place{10, 20, 100, 50};
    struct Case {
        int anchors;
        ControlPlace expected;
    };
    const Case cases[] = {
        {kStays, {10, 20, 100, 50}},
        {kGrowsRight, {10, 20, 130, 50}},
        {kGrowsRight | kGrowsDown, {10, 20, 130, 90}},
        {kMovesRight, {40, 20, 100, 50}},
        {kMovesRight | kMovesDown, {40, 60, 100, 50}},
        {kGrowsRight | kMovesDown, {10, 60, 130, 50}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Same(FollowWindow(place, c.anchors, 30, 40), c.expected)) << c.anchors;
        // Never smaller than the template.
        EXPECT_TRUE(Same(FollowWindow(place, c.anchors, -30, -40), place)) << c.anchors;
    }
    // The list and its frame grow both ways; the buttons beside it only move.
    EXPECT_EQ(kTemplateAnchors[15], kGrowsRight | kGrowsDown);
    EXPECT_EQ(kTemplateAnchors[16], kMovesRight);
}

TEST(WindowAnchorsTest, TheStatusLineTakesRoomFromTheProgressBarUpToThreeQuarters) {
    struct Case {
        int textWidth;
        int statusWidth;
        int progressX;
    };
    const Case cases[] = {
        {80, 100, 110},    // fits: nothing moves
        {140, 140, 150},   // the bar gives 40
        {1000, 250, 260},  // at most three quarters of the bar's 200
    };
    for (const Case& c : cases) {
        ControlPlace status{10, 5, 100, 14};
        ControlPlace progress{110, 4, 200, 16};
        FitStatusLine(status, progress, c.textWidth);
        EXPECT_EQ(status.width, c.statusWidth) << c.textWidth;
        EXPECT_EQ(progress.x, c.progressX) << c.textWidth;
        EXPECT_EQ(progress.x + progress.width, 310) << c.textWidth;
    }
}

TEST(WindowAnchorsTest, TheLastColumnTakesTheRoomLeftButNeverLessThanItsWidth) {
    EXPECT_EQ(LastColumnWidth(221, 421, 180), 241);
    EXPECT_EQ(LastColumnWidth(221, 380, 180), 221);
    EXPECT_EQ(LastColumnWidth(221, 0, 180), 221);
}

}  // namespace
}  // namespace vantrelo
