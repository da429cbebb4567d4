/*
 * Holds the main window's layout as one table in dialog units and turns such units into pixels for
 * a given font. DialogBaseUnits measures the font first, and its result goes into each conversion,
 * so one base governs a whole layout. Single lengths, rectangles and the window size share the
 * rounding in Scale. A row's index matters beyond the tab order, because the window keeps its
 * widgets and places in arrays parallel to this table and reads the anchors by the same index.
 */
#include "ui/dialog_template.h"

#include <QFontMetrics>

#include "dialog/dialog_texts.h"

namespace vantrelo {

// Template order is also the tab order of the controls that are tab stops.
const DialogControl kDialogControls[kDialogControlCount] = {
    {IDC_NONE,
     "SourceGroup",
     ControlKind::GroupBox,
     "Source and destination",
     false,
     true,
     {7, 3, 381, 76}},
    {IDC_SOURCE_PATH, "IDC_SOURCE_PATH", ControlKind::Edit, "", true, true, {39, 23, 260, 14}},
    {IDC_DESTINATION_PATH,
     "IDC_DESTINATION_PATH",
     ControlKind::Edit,
     "",
     true,
     true,
     {39, 52, 260, 14}},
    {IDC_BROWSE_SOURCE,
     "IDC_BROWSE_SOURCE",
     ControlKind::PushButton,
     "&Browse",
     true,
     true,
     {308, 23, 70, 14}},
    {IDC_BROWSE_DESTINATION,
     "IDC_BROWSE_DESTINATION",
     ControlKind::PushButton,
     "B&rowse",
     true,
     true,
     {308, 52, 70, 14}},
    {IDC_BY_KIND,
     "IDC_BY_KIND",
     ControlKind::CheckBox,
     kByKindLabel,
     true,
     true,
     {39, 68, 260, 10}},
    {IDC_START,
     "IDC_START",
     ControlKind::PushButton,
     "&Start searching",
     true,
     true,
     {7, 236, 89, 14}},
    {IDC_WEB_LINK, "IDC_WEB_LINK", ControlKind::Link, "", false, true, {267, 242, 78, 8}},
    {IDC_NONE, "StatusGroup", ControlKind::GroupBox, "Status", false, true, {7, 194, 381, 30}},
    {IDC_STATUS,
     "IDC_STATUS",
     ControlKind::Text,
     "Searching *.BMP files...",
     false,
     true,
     {14, 207, 83, 8}},
    {IDC_PROGRESS, "IDC_PROGRESS", ControlKind::Progress, "", false, true, {102, 205, 275, 11}},
    {IDC_LOGO, "IDC_LOGO", ControlKind::Logo, "", false, true, {349, 235, 39, 15}},
    {IDC_NONE, "SourceFolderIcon", ControlKind::Folder, "", false, true, {15, 20, 20, 20}},
    {IDC_NONE, "DestinationFolderIcon", ControlKind::Folder, "", false, true, {15, 49, 20, 20}},
    {IDC_NONE,
     "FormatGroup",
     ControlKind::GroupBox,
     "File formats to search",
     false,
     true,
     {7, 85, 381, 104}},
    {IDC_FORMAT_LIST, "IDC_FORMAT_LIST", ControlKind::List, "", true, true, {17, 100, 282, 80}},
    {IDC_SELECT_ALL,
     "IDC_SELECT_ALL",
     ControlKind::PushButton,
     "Select &all",
     true,
     true,
     {308, 99, 70, 14}},
    {IDC_SELECT_NONE,
     "IDC_SELECT_NONE",
     ControlKind::PushButton,
     "Select &none",
     true,
     true,
     {308, 116, 70, 14}},
    {IDC_GRAPHICS_ONLY,
     "IDC_GRAPHICS_ONLY",
     ControlKind::PushButton,
     "&Graphics only",
     true,
     true,
     {308, 133, 70, 14}},
    {IDC_AUDIO_ONLY,
     "IDC_AUDIO_ONLY",
     ControlKind::PushButton,
     "A&udio only",
     true,
     true,
     {308, 150, 70, 14}},
    {IDC_VIDEO_ONLY,
     "IDC_VIDEO_ONLY",
     ControlKind::PushButton,
     "&Video only",
     true,
     true,
     {308, 167, 70, 14}},
    {IDC_CANCEL_SEARCH,
     "IDC_CANCEL_SEARCH",
     ControlKind::PushButton,
     "&Cancel",
     true,
     false,
     {101, 236, 89, 14}},
    // Where Cancel stands while a search runs: the search has read it by then.
    {IDC_DECOMPRESS,
     "IDC_DECOMPRESS",
     ControlKind::CheckBox,
     "Search &inside compressed files",
     true,
     true,
     {101, 238, 160, 10}},
    // Beside the source, between its line and the destination's.
    {IDC_FREE_SPACE_ONLY,
     "IDC_FREE_SPACE_ONLY",
     ControlKind::CheckBox,
     kFreeSpaceOnly,
     true,
     true,
     {39, 39, 200, 10}},
};

BaseUnits DialogBaseUnits(const QFont& font) {
    QFontMetrics metrics(font);
    // Dividing the width of the 52 letters by 26 gives twice the average, and adding one before
    // halving rounds it. A total of 340 pixels gives 340 / 26 = 13 and (13 + 1) / 2 = 7, for a
    // true average of about 6.5.
    int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, metrics.height()};
}

namespace {

// Forms the product in long long, so that it cannot overflow an int, and adds half the divisor
// before the truncating division. A negative product is negated first, which makes both signs
// round alike: with base 7 and divisor 4, 2 units give (14 + 2) / 4 = 4 and -2 units give -4.
int Scale(int units, int base, int divisor) {
    long long product = static_cast<long long>(units) * base;
    long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor
                                         : -((-product + half) / divisor));
}

}  // namespace

int HorizontalUnitsToPixels(int units, BaseUnits base) {
    return Scale(units, base.x, 4);
}
int VerticalUnitsToPixels(int units, BaseUnits base) {
    return Scale(units, base.y, 8);
}

// Rounds position and size separately, so a right edge can lie a pixel away from the converted
// sum. With a horizontal base of 7, x 3 and width 3 give 5 + 5 = 10 pixels, while 6 units give 11.
QRect DialogUnitsToPixels(const DialogUnits& place, BaseUnits base) {
    return {HorizontalUnitsToPixels(place.x, base), VerticalUnitsToPixels(place.y, base),
            HorizontalUnitsToPixels(place.width, base), VerticalUnitsToPixels(place.height, base)};
}

// With a base of 7 by 16, the 395 by 257 units become 691 by 514 pixels.
QSize DialogSizeInPixels(BaseUnits base) {
    return {HorizontalUnitsToPixels(kDialogWidthUnits, base),
            VerticalUnitsToPixels(kDialogHeightUnits, base)};
}

}  // namespace vantrelo
