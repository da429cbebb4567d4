// Start, Cancel and the link label: a search runs inside Start while the pump keeps the
// dialog alive.
#pragma once

#include <windows.h>

#include "win32/win32_host.h"

namespace vantrelo {

// The controls a search locks, in the order they are disabled and enabled again.
inline constexpr int kLockedControlCount = 9;
extern const int kLockedControls[kLockedControlCount];

void SetSearchControlsEnabled(HWND dialog, bool enabled);
void StartSearching(Win32Host& host);
void CancelSearching();
void OpenWebSite(HWND dialog);

}  // namespace vantrelo
