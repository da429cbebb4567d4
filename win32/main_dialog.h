// The main dialog, template 101: its initialisation, the routing of its commands, and the
// Close rule.
#pragma once

#include <windows.h>

#include "win32/win32_host.h"

namespace vantrelo {

extern HINSTANCE g_instance;

// The engine's window for this dialog.
Win32Host& DialogHost();

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vantrelo
