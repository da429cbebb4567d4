/*
 * Works out where each control goes in a larger window, how the status line and progress bar share
 * their row, and how wide the list's last column is, by plain arithmetic on rectangles with no
 * state kept between calls.
 */
#include "dialog/window_anchors.h"

namespace vantrelo {

// Entries are matched to controls by position alone, so a control added or moved in the template
// needs the same change here; a missing entry at the end would be 0, which is kStays.
const int kTemplateAnchors[kTemplateControlCount] = {
    kGrowsRight,               // frame "Source and destination"
    kGrowsRight,               // IDC_SOURCE_PATH
    kGrowsRight,               // IDC_DESTINATION_PATH
    kMovesRight,               // IDC_BROWSE_SOURCE
    kMovesRight,               // IDC_BROWSE_DESTINATION
    kStays,                    // IDC_BY_KIND
    kMovesDown,                // IDC_START
    kMovesRight | kMovesDown,  // IDC_WEB_LINK
    kGrowsRight | kMovesDown,  // frame "Status"
    kMovesDown,                // IDC_STATUS
    kGrowsRight | kMovesDown,  // IDC_PROGRESS
    kMovesRight | kMovesDown,  // IDC_LOGO
    kStays,                    // the source's folder icon
    kStays,                    // the destination's folder icon
    kGrowsRight | kGrowsDown,  // frame "File formats to search"
    kGrowsRight | kGrowsDown,  // IDC_FORMAT_LIST
    kMovesRight,               // IDC_SELECT_ALL
    kMovesRight,               // IDC_SELECT_NONE
    kMovesRight,               // IDC_GRAPHICS_ONLY
    kMovesRight,               // IDC_AUDIO_ONLY
    kMovesRight,               // IDC_VIDEO_ONLY
    kMovesDown,                // IDC_CANCEL_SEARCH
    kMovesDown,                // IDC_DECOMPRESS
    kStays,                    // IDC_FREE_SPACE_ONLY
};

// The place passed in must be the template's, not an earlier result, or the extra pixels add up
// with each resize.
ControlPlace FollowWindow(const ControlPlace& place, int anchors, int extraWidth, int extraHeight) {
    if (extraWidth < 0) extraWidth = 0;
    if (extraHeight < 0) extraHeight = 0;
    ControlPlace moved = place;
    if ((anchors & kMovesRight) != 0) moved.x += extraWidth;
    if ((anchors & kMovesDown) != 0) moved.y += extraHeight;
    if ((anchors & kGrowsRight) != 0) moved.width += extraWidth;
    if ((anchors & kGrowsDown) != 0) moved.height += extraHeight;
    return moved;
}

void FitStatusLine(ControlPlace& status, ControlPlace& progress, int textWidth) {
    const int wanted = textWidth - status.width;
    // The quarter is rounded down: a bar 200 wide can give 150. With a status 100 wide, text of
    // 160 shifts the bar by 60, and text of 400 by only 150, leaving 50.
    const int room = progress.width - progress.width / 4;
    const int shift = wanted < room ? wanted : room;
    if (shift <= 0) return;
    status.width += shift;
    progress.x += shift;
    progress.width -= shift;
}

// When the other columns are wider than the list, room is negative and least wins.
int LastColumnWidth(int least, int listClientWidth, int otherColumnsWidth) {
    const int room = listClientWidth - otherColumnsWidth;
    return room > least ? room : least;
}

}  // namespace vantrelo
