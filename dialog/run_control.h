// A search from the window: Start, Cancel, the locking of the window meanwhile, where the
// keyboard focus goes, the closing report and the Close rule.
#pragma once

#include "dialog/dialog_face.h"

namespace vantrelo {

// Start: checks that there is something to do, then runs the whole search here, on the
// window's thread, in one read of the source, and reports what it wrote, or what failed.
void StartSearching(DialogFace& face);
// Whether the window opens with its box for the search inside compressed data ticked (the
// programs' --decompress): off by default.
void SetSearchInsideCompressed(bool on);
bool SearchInsideCompressedAtStart();

// Cancel: the engine stops at its next look at the flag.
void CancelSearching(DialogFace& face);
// The window's Close command ends the program only while no search runs.
bool CloseCommandAllowed();

// The controls a search disables, in the order they are disabled and enabled again.
void SetSearchControlsEnabled(DialogFace& face, bool enabled);
void LockForSearch(DialogFace& face);
void UnlockAfterSearch(DialogFace& face);

}  // namespace vantrelo
