// How the dialog's controls follow its window when the user makes it larger than the
// template: the list and the frames grow, the buttons beside and below them move along.
// Both faces place their controls by this one rule.
#pragma once

namespace vantrelo {

// A control's right or bottom edge moves with the window's (it grows), or the whole
// control moves with it.
enum Anchor : int {
    kStays = 0,
    kGrowsRight = 1,
    kGrowsDown = 2,
    kMovesRight = 4,
    kMovesDown = 8,
};

// The template's 24 controls, in template order (also the order the faces create them in).
inline constexpr int kTemplateControlCount = 24;
extern const int kTemplateAnchors[kTemplateControlCount];

// A rectangle in pixels.
struct ControlPlace {
    int x;
    int y;
    int width;
    int height;
};

// Where a control placed at place in a window of the template's size goes in a window
// wider by extraWidth and taller by extraHeight pixels (neither below 0).
ControlPlace FollowWindow(const ControlPlace& place, int anchors, int extraWidth, int extraHeight);

// The status line is as wide as its text needs, and at least as wide as placed; the progress
// bar to its right gives way to it, down to a quarter of its own width, keeping its right
// edge.
void FitStatusLine(ControlPlace& status, ControlPlace& progress, int textWidth);

// The list's last column: as wide as the screen's density makes it (least), or as the room
// the list has beside the other columns, whichever is more.
int LastColumnWidth(int least, int listClientWidth, int otherColumnsWidth);

}  // namespace vantrelo
