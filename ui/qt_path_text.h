// Paths between Qt's text and the dialog's path units (the file system's bytes, as
// core/path_text.h maps them, so that every name Linux can hold survives).
#pragma once

#include <QString>

#include "dialog/dialog_face.h"

namespace vantrelo {

PathUnits PathUnitsFromText(const QString& path);
QString TextFromPathUnits(const PathUnits& path);

// What a user typed or pasted as a path: without the blanks around it, "~" for the home
// folder, and a file:// address (as file managers copy them) as its local path.
QString PathFromTypedText(const QString& text);

}  // namespace vantrelo
