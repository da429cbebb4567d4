// A search from the window: Start, Cancel, the locking of the window meanwhile, where the
// keyboard focus goes, the closing report, the Close rule and the link label.
#pragma once

#include "dialog/dialog_face.h"

namespace vantrelo {

// The controls a search disables, in the order they are disabled and enabled again.
inline constexpr int kLockedControlCount = 9;
extern const int kLockedControls[kLockedControlCount];

// Start: checks that there is something to do, then runs the whole search here, on the
// window's thread, in one read of the source, and reports what it wrote.
void StartSearching(DialogFace& face);
// Whether Start also searches inside compressed data (--decompress): off unless the
// program was started with it.
void SetSearchInsideCompressed(bool on);

// Cancel: the engine stops at its next look at the flag.
void CancelSearching(DialogFace& face);
// The link label: the project's web address in the desktop's browser.
void OpenWebSite(DialogFace& face);
// The window's Close command ends the program only while no search runs.
bool CloseCommandAllowed();

void SetSearchControlsEnabled(DialogFace& face, bool enabled);
void LockForSearch(DialogFace& face);
void UnlockAfterSearch(DialogFace& face);

}  // namespace vantrelo
