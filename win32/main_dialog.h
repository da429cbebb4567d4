// The main dialog on Win32, template 101: it draws and places the controls, lets the list and
// the frames grow with the window, and forwards every command, typed path and dropped file
// to the dialog's logic (dialog/).
#pragma once

#include <windows.h>

#include <string>

#include "win32/win32_face.h"

namespace vantrelo {

extern HINSTANCE g_instance;

// The dialog as the logic and the engine see it.
Win32Face& MainDialogFace();

// Places the controls for the window's size and the status line's text.
void PlaceControls(HWND dialog);

// The dialog procedure. The initialisation value is the catalogue's path (a std::string in
// UTF-8), or 0 for the one the programs look for.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vantrelo
