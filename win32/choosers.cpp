#include "win32/choosers.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <cwchar>

#include "core/globals.h"
#include "ui/ui_texts.h"
#include "win32/resource_ids.h"
#include "win32/win32_text.h"

namespace vantrelo {
namespace {

wchar_t* Units(char16_t* path) {
    return reinterpret_cast<wchar_t*>(path);
}

// The chooser works on a copy: a chooser that fails (a name too long for the buffer)
// writes into its buffer too, and a failed choice must change nothing.
void CopyPath(wchar_t* to, const wchar_t* from) {
    std::wcsncpy(to, from, kPathUnits - 1);
    to[kPathUnits - 1] = L'\0';
}

}  // namespace

void ChooseSourceFile(HWND dialog) {
    wchar_t chosen[kPathUnits];
    CopyPath(chosen, Units(g_sourcePath));
    std::wstring title = WideFromUtf8(kSourceChooserTitle);
    // "*.*" matches every name on Windows, those without a dot too.
    static const wchar_t kFilter[] = L"All files (*.*)\0*.*\0";
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog;
    request.lpstrFilter = kFilter;
    request.nFilterIndex = 1;
    request.lpstrFile = chosen;
    request.nMaxFile = kPathUnits;
    request.lpstrInitialDir = L".";
    request.lpstrTitle = title.c_str();
    request.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHAREAWARE |
                    OFN_EXPLORER | OFN_NODEREFERENCELINKS;
    if (!GetOpenFileNameW(&request)) return;
    CopyPath(Units(g_sourcePath), chosen);
    SetDlgItemTextW(dialog, IDC_SOURCE_PATH, Units(g_sourcePath));
}

bool DestinationAccepted(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return false;
    }
    // The drive type is told only for the root of a volume; asked with a folder below it,
    // every folder of a CD would pass. So ask for the volume that holds the folder (a
    // volume mounted in a folder counts as its own).
    wchar_t volume[MAX_PATH + 1];
    if (!GetVolumePathNameW(path, volume, MAX_PATH + 1)) return false;
    return GetDriveTypeW(volume) != DRIVE_CDROM;
}

int CALLBACK BrowseFolderCallback(HWND chooser, UINT event, LPARAM parameter, LPARAM /*data*/) {
    if (event == BFFM_INITIALIZED && g_destinationPath[0] != 0) {
        // Opens where the last choice was.
        SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(g_destinationPath));
    }
    if (event != BFFM_SELCHANGED) return 0;
    SendMessageW(chooser, BFFM_ENABLEOK, 0, 0);
    // The wide form: a folder whose name is not in the ANSI code page is a folder too.
    wchar_t path[MAX_PATH];
    if (!SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(parameter), path)) return 0;
    if (!DestinationAccepted(path)) return 0;
    SendMessageW(chooser, BFFM_ENABLEOK, 0, 1);
    return 0;
}

void ChooseDestinationDirectory(HWND dialog) {
    // The new-style chooser needs COM in a single-threaded apartment; once is enough.
    static const bool comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    (void)comReady;
    std::wstring title = WideFromUtf8(kDestinationChooserTitle);
    wchar_t displayName[MAX_PATH];
    BROWSEINFOW request{};
    request.hwndOwner = dialog;
    request.pszDisplayName = displayName;
    request.lpszTitle = title.c_str();
    request.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    request.lpfn = BrowseFolderCallback;
    request.lParam = reinterpret_cast<LPARAM>(title.c_str());
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&request);
    if (item == nullptr) return;
    // Only a full path replaces the destination, never the display name alone.
    wchar_t path[MAX_PATH];
    bool isPath = SHGetPathFromIDListW(item, path) != FALSE;
    CoTaskMemFree(item);
    if (!isPath) return;
    CopyPath(Units(g_destinationPath), path);
    SetDlgItemTextW(dialog, IDC_DESTINATION_PATH, Units(g_destinationPath));
}

}  // namespace vantrelo
