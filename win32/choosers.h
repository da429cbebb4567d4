// The two choosers of the Browse buttons on Win32: the source file and the destination
// directory.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace vantrelo {

// The file chooser, starting with current in its name field: the chosen path, or nothing
// for Cancel.
std::optional<std::wstring> RunSourceChooser(HWND owner, const std::wstring& current);

// The folder chooser, opened at current: OK only for a folder that CheckDestinationPath
// takes; for any other file-system folder the chooser's instruction says why not.
std::optional<std::wstring> RunDestinationChooser(HWND owner, const std::wstring& current);

// The folder chooser's callback; data is the chooser's state (RunDestinationChooser's).
int CALLBACK BrowseFolderCallback(HWND chooser, UINT event, LPARAM parameter, LPARAM data);

}  // namespace vantrelo
