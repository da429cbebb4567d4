// A search from the window: Start, Cancel, the locking of the window meanwhile, and the
// link label.
#pragma once

namespace vantrelo {

class MainDialog;

// The controls a search disables, in the order they are disabled and enabled again.
inline constexpr int kLockedControlCount = 9;
extern const int kLockedControls[kLockedControlCount];

// Start: checks that there is something to do, then runs the whole search here, on the
// window's thread, and reports what it wrote.
void StartSearching(MainDialog& dialog);
// Cancel: the engine stops at its next look at the flag.
void CancelSearching();
// The link label: the project's web address in the desktop's browser.
void OpenWebSite();

void SetSearchControlsEnabled(MainDialog& dialog, bool enabled);
void LockForSearch(MainDialog& dialog);
void UnlockAfterSearch(MainDialog& dialog);

}  // namespace vantrelo
