// The two paths: chosen with the Browse buttons, or typed, pasted or dropped on their edits.
// Every way ends in the same checks (dialog/path_rules.h); a path that is refused is said
// why and changes nothing. A refused chosen path leaves the edit showing the path in use; a
// refused path the user gave the edit stays there, selected, to be mended, and Start checks
// it again before it goes on.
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

// The edits show the paths in use, with nothing refused standing in them.
void ShowPathsInUse(DialogFace& face);

// Before a command that uses the paths: takes what the user typed and has not handed over
// yet. False, with the reason said, when that is refused.
bool TakeUnfinishedTyping(DialogFace& face);

// Before a search: a refused path that an edit still shows is checked again (the file may be
// there by now), since the edit is what the user reads. False, with the reason said, when it
// is still refused.
bool TakeRefusedPathsAgain(DialogFace& face);

// The path in a buffer (g_sourcePath, g_destinationPath).
PathUnits PathInBuffer(const char16_t* buffer);

}  // namespace vantrelo
