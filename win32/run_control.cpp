#include "win32/run_control.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>

#include "core/globals.h"
#include "core/messages.h"
#include "engine/scan_driver.h"
#include "ui/ui_texts.h"
#include "win32/resource_ids.h"
#include "win32/win32_text.h"

namespace vantrelo {

const int kLockedControls[kLockedControlCount] = {
    IDC_BROWSE_SOURCE, IDC_BROWSE_DESTINATION, IDC_SELECT_ALL,  IDC_SELECT_NONE, IDC_GRAPHICS_ONLY,
    IDC_AUDIO_ONLY,    IDC_VIDEO_ONLY,         IDC_FORMAT_LIST, IDC_START};

namespace {

void SetCloseCommandEnabled(HWND dialog, bool enabled) {
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE,
                   static_cast<UINT>(MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)));
}

void ShowError(HWND dialog, const char* text) {
    MessageBoxW(dialog, WideFromUtf8(text).c_str(), WideFromUtf8(kTitleError).c_str(),
                MB_OK | MB_ICONERROR);
}

// A disabled Start cannot begin a second search inside the first, disabled Browse buttons
// keep the path buffers the engine reads in place, and the disabled list keeps the
// selection the driver reads row by row.
void LockForSearch(HWND dialog) {
    g_stopRequested = 0;
    g_filesFound = 0;
    SetSearchControlsEnabled(dialog, false);
    ShowWindow(GetDlgItem(dialog, IDC_CANCEL_SEARCH), SW_SHOW);
    // Start had the focus and is now disabled; the keyboard goes on with Cancel.
    SetFocus(GetDlgItem(dialog, IDC_CANCEL_SEARCH));
    SetCloseCommandEnabled(dialog, false);
    g_scanRunning = 1;
}

void UnlockAfterSearch(HWND dialog) {
    SetDlgItemTextW(dialog, IDC_STATUS, WideFromUtf8(kStatusReady).c_str());
    SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
    g_scanRunning = 0;
    SetSearchControlsEnabled(dialog, true);
    if (GetFocus() == GetDlgItem(dialog, IDC_CANCEL_SEARCH)) {
        SetFocus(GetDlgItem(dialog, IDC_START));
    }
    ShowWindow(GetDlgItem(dialog, IDC_CANCEL_SEARCH), SW_HIDE);
    SetCloseCommandEnabled(dialog, true);
    g_stopRequested = 0;
}

}  // namespace

void SetSearchControlsEnabled(HWND dialog, bool enabled) {
    for (int id : kLockedControls) EnableWindow(GetDlgItem(dialog, id), enabled);
}

void StartSearching(Win32Host& host) {
    HWND dialog = host.dialog();
    if (g_sourcePath[0] == 0 || g_destinationPath[0] == 0) {
        ShowError(dialog, kBrowseFirst);
        return;
    }
    if (host.SelectedRowCount() == 0) {
        ShowError(dialog, kSelectOneFormat);
        return;
    }
    LockForSearch(dialog);
    const int result = ScanSelectedFormats(host, g_sourcePath, g_destinationPath);
    if (result == 0) {
        // Shown while the dialog is still locked, with the last status and progress.
        char report[100];
        std::snprintf(report, sizeof report, kOperationFinished, g_filesFound);
        MessageBoxW(dialog, WideFromUtf8(report).c_str(), WideFromUtf8(kTitleProgram).c_str(),
                    MB_OK | MB_ICONINFORMATION);
    }
    UnlockAfterSearch(dialog);
}

void CancelSearching() {
    g_stopRequested = 1;
}

void OpenWebSite(HWND dialog) {
    ShellExecuteW(dialog, nullptr, WideFromUtf8(kWebAddress).c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

}  // namespace vantrelo
