// The two Browse buttons: the source file and the destination directory.
#pragma once

#include <windows.h>

namespace vantrelo {

void ChooseSourceFile(HWND dialog);
void ChooseDestinationDirectory(HWND dialog);

// Whether the folder chooser lets the user confirm path: an existing directory that is
// not on an optical disc.
bool DestinationAccepted(const wchar_t* path);

// The folder chooser's callback: OK only for a directory that DestinationAccepted takes.
int CALLBACK BrowseFolderCallback(HWND chooser, UINT event, LPARAM parameter, LPARAM data);

}  // namespace vantrelo
