/*
 * Gives a running search its view of the dialog: it reads the selected rows, shows status,
 * progress and messages, and lets the window respond in between. StartSearching checks the
 * selection through it and then hands it to the scan, which runs on the dialog's own thread. Each
 * call goes straight to a control of the attached dialog, so the handle must be set before the
 * first one.
 */
#include "win32/win32_host.h"

#include <commctrl.h>

#include <string>

#include "win32/resource_ids.h"
#include "win32/win32_text.h"

namespace vantrelo {

void Win32Host::ShowMessage(const char* text, const char* title, MessageIcon icon,
                            MessageOwner owner) {
    // The texts may quote the catalogue (an invalid extension).
    UINT style =
        MB_OK | (icon == MessageIcon::Error ? UINT{MB_ICONERROR} : UINT{MB_ICONINFORMATION});
    MessageBoxW(owner == MessageOwner::Dialog ? dialog_ : nullptr,
                WideFromCatalogueText(text).c_str(), WideFromUtf8(title).c_str(), style);
}

void Win32Host::SetStatusText(const char* text) {
    SetDlgItemTextW(dialog_, IDC_STATUS, WideFromCatalogueText(text).c_str());
}

void Win32Host::SetProgress(int percent) {
    SendDlgItemMessageW(dialog_, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

// Empties the queue and returns without waiting. Handlers run inside this call, so a click on
// Cancel can be handled while the search is still on the stack below.
void Win32Host::PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the loop that owns the thread.
            PostQuitMessage(static_cast<int>(message.wParam));
            // The quit message is back in the queue, so another pass would pick it up again
            // without end.
            return;
        }
        // The dialog's keyboard keeps working: Tab reaches Cancel, and Space presses it.
        if (IsDialogMessageW(dialog_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND Win32Host::List() const {
    return GetDlgItem(dialog_, IDC_FORMAT_LIST);
}

int Win32Host::ListRowCount() {
    return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
}

// Asks for the selected bit alone, so a row that merely has the focus does not count.
bool Win32Host::IsRowSelected(int row) {
    return (SendMessageW(List(), LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) &
            LVIS_SELECTED) != 0;
}

int Win32Host::SelectedRowCount() {
    return static_cast<int>(SendMessageW(List(), LVM_GETSELECTEDCOUNT, 0, 0));
}

void Win32Host::InsertListRow(int row, const char* extension, FormatCategory category,
                              const char* type, const char* name) {
    std::wstring texts[3] = {WideFromCatalogueText(extension), WideFromCatalogueText(type),
                             WideFromCatalogueText(name)};
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = row;
    item.iImage = static_cast<int>(category);
    item.pszText = texts[0].data();
    int at =
        static_cast<int>(SendMessageW(List(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // Column 0 is the item's own text, set by the insertion; the type and the name go into 1 and
    // 2.
    for (int column = 1; column < 3; ++column) {
        LVITEMW cell{};
        cell.iSubItem = column;
        cell.pszText = texts[column].data();
        SendMessageW(List(), LVM_SETITEMTEXTW, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(&cell));
    }
}

void Win32Host::EndDialog(int result) {
    ::EndDialog(dialog_, result);
}

}  // namespace vantrelo
