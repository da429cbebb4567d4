// The two paths: chosen with the Browse buttons, or typed, pasted or dropped on their edits.
// Every way ends in the same checks (dialog/path_rules.h); a path that is refused is said
// why and changes nothing, and the edit shows the path in use again.
#pragma once

#include "dialog/dialog_face.h"

namespace vantrelo {

// Commands of IDC_BROWSE_SOURCE and IDC_BROWSE_DESTINATION. Cancel changes nothing.
void BrowseSourceFile(DialogFace& face);
void BrowseDestinationDirectory(DialogFace& face);

// A path the user typed, pasted or dropped on the edit. An empty one clears the choice.
// True when the path is the one in use afterwards.
bool TakeSourcePath(DialogFace& face, const PathUnits& path);
bool TakeDestinationPath(DialogFace& face, const PathUnits& path);

// The path in a buffer (g_sourcePath, g_destinationPath).
PathUnits PathInBuffer(const char16_t* buffer);

}  // namespace vantrelo
