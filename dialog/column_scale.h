// The format list's column widths follow the screen's density.
#pragma once

namespace vantrelo {

// The factor applied to the list's column widths, set when the window initialises.
extern float g_columnScale;

// dpi / 96, and 6% more above 1.01; computed in the same mixed single and double precision
// everywhere, so the widths are the same on every machine.
float ColumnScaleForDpi(int dpi);

// The width in pixels of a column whose width at 96 dpi is base.
int ScaledColumnWidth(float scale, int base);

inline constexpr int kColumnCount = 3;
inline constexpr int kColumnBaseWidths[kColumnCount] = {90, 90, 221};
inline constexpr const char* kColumnTitles[kColumnCount] = {"Extension", "Type", "Format name"};

}  // namespace vantrelo
