// The main window's layout: its controls in template order, with their places in dialog
// units, and the conversion of dialog units into pixels of the window's font.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "core/version.h"
#include "dialog/control_ids.h"
#include "dialog/window_anchors.h"

namespace vantrelo {

// Controls without an identifier of their own (frames and pictures).
inline constexpr int IDC_NONE = -1;

enum class ControlKind {
    GroupBox,
    Edit,
    PushButton,
    Text,
    Link,
    Progress,
    Logo,
    Folder,
    List,
    CheckBox
};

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

inline constexpr int kDialogControlCount = kTemplateControlCount;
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
