// The window's pictures, drawn for this program and built into it.
#pragma once

#include <QIcon>
#include <QList>
#include <QSize>

namespace vantrelo {

// The orange gear: window icon and desktop icon.
QIcon ProgramIcon();
// Beside the two path edits.
QIcon FolderIcon();
// The format list's row images in FormatCategory order: landscape, disc with a note, film
// strip, blank sheet.
QList<QIcon> CategoryIcons();
QIcon LogoImage();

inline constexpr QSize kFolderIconSize{32, 32};
inline constexpr QSize kLogoSize{58, 24};
inline constexpr QSize kListImageSize{16, 16};

}  // namespace vantrelo
