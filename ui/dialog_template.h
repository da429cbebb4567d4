// The main window's layout: its controls in template order, with their places in dialog
// units, and the conversion of dialog units into pixels of the window's font.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "core/version.h"

namespace vantrelo {

// Control identifiers, as the window's commands and the engine know them.
inline constexpr int IDC_NONE = -1;
inline constexpr int IDC_SOURCE_PATH = 1000;
inline constexpr int IDC_DESTINATION_PATH = 1001;
inline constexpr int IDC_BROWSE_SOURCE = 1002;
inline constexpr int IDC_BROWSE_DESTINATION = 1003;
inline constexpr int IDC_SELECT_ALL = 1004;
inline constexpr int IDC_START = 1005;
inline constexpr int IDC_SELECT_NONE = 1006;
inline constexpr int IDC_GRAPHICS_ONLY = 1007;
inline constexpr int IDC_AUDIO_ONLY = 1008;
inline constexpr int IDC_VIDEO_ONLY = 1009;
inline constexpr int IDC_CANCEL_SEARCH = 1010;
inline constexpr int IDC_PROGRESS = 1019;
inline constexpr int IDC_STATUS = 1020;
inline constexpr int IDC_WEB_LINK = 1022;
inline constexpr int IDC_LOGO = 1023;
inline constexpr int IDC_FORMAT_LIST = 1024;

enum class ControlKind { GroupBox, Edit, PushButton, Text, Link, Progress, Logo, Folder, List };

// A rectangle in dialog units: x and width in quarters of the font's average character
// width, y and height in eighths of its height.
struct DialogUnits {
    int x;
    int y;
    int width;
    int height;
};

struct DialogControl {
    int id;
    const char* objectName;
    ControlKind kind;
    const char* text;  // the link label's text comes from the build instead
    bool tabStop;
    bool visible;
    DialogUnits place;
};

inline constexpr int kDialogControlCount = 21;
extern const DialogControl kDialogControls[kDialogControlCount];

inline constexpr const char* kDialogCaption = kProgramTitleWithVersion;
// The window's inner size in dialog units.
inline constexpr int kDialogWidthUnits = 395;
inline constexpr int kDialogHeightUnits = 257;

// Pixels per four horizontal and per eight vertical dialog units.
struct BaseUnits {
    int x;
    int y;
};

// The average character width (of the 52 letters, rounded) and the height of the font,
// the same measure by which dialog templates have always been laid out.
BaseUnits DialogBaseUnits(const QFont& font);

// Rounds to the nearest pixel, halves away from zero.
int HorizontalUnitsToPixels(int units, BaseUnits base);
int VerticalUnitsToPixels(int units, BaseUnits base);
QRect DialogUnitsToPixels(const DialogUnits& place, BaseUnits base);
QSize DialogSizeInPixels(BaseUnits base);

}  // namespace vantrelo
