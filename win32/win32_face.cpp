#include "win32/win32_face.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "core/messages.h"
#include "win32/choosers.h"
#include "win32/main_dialog.h"
#include "win32/resource_ids.h"
#include "win32/win32_text.h"

namespace vantrelo {

// Copies unit for unit with no decoding, so a surrogate pair stays two units and even an unpaired
// one survives the round trip.
std::wstring WideFromPathUnits(const PathUnits& path) {
    return std::wstring(path.begin(), path.end());
}

PathUnits PathUnitsFromWide(const std::wstring& path) {
    return PathUnits(path.begin(), path.end());
}

void Win32Face::ShowMessage(const char* text, const char* title, MessageIcon icon,
                            MessageOwner owner) {
    // The texts may quote the catalogue (an invalid extension).
    UINT style =
        MB_OK | (icon == MessageIcon::Error ? UINT{MB_ICONERROR} : UINT{MB_ICONINFORMATION});
    // With no owner the dialog stays enabled behind the box. The widened temporaries live until
    // the call returns, that is, until the box is closed.
    MessageBoxW(owner == MessageOwner::Dialog ? dialog_ : nullptr,
                WideFromCatalogueText(text).c_str(), WideFromUtf8(title).c_str(), style);
}

void Win32Face::SetStatusText(const char* text) {
    SetDlgItemTextW(dialog_, IDC_STATUS, WideFromCatalogueText(text).c_str());
    // The layout depends on the status text, so the control must hold the new text before this
    // runs.
    PlaceControls(dialog_);
}

void Win32Face::SetProgress(int percent) {
    SendDlgItemMessageW(dialog_, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void Win32Face::PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the loop that owns the thread.
            PostQuitMessage(static_cast<int>(message.wParam));
            // Peeking again would fetch the quit message just posted, and the loop would never
            // end.
            return;
        }
        // The dialog's keyboard keeps working: Tab reaches Cancel, and Space presses it.
        if (IsDialogMessageW(dialog_, &message)) continue;
        // Reached only by messages the dialog did not take; those it took are already translated
        // and dispatched.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND Win32Face::List() const {
    return GetDlgItem(dialog_, IDC_FORMAT_LIST);
}

int Win32Face::ListRowCount() {
    return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
}

bool Win32Face::IsRowSelected(int row) {
    return (SendMessageW(List(), LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) &
            LVIS_SELECTED) != 0;
}

int Win32Face::SelectedRowCount() {
    return static_cast<int>(SendMessageW(List(), LVM_GETSELECTEDCOUNT, 0, 0));
}

void Win32Face::InsertListRow(int row, const char* extension, FormatCategory category,
                              const char* type, const char* name) {
    // Named strings, because the list items below point into their buffers while the messages are
    // sent.
    std::wstring texts[3] = {WideFromCatalogueText(extension), WideFromCatalogueText(type),
                             WideFromCatalogueText(name)};
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = row;
    // The category's number is the index into the list's pictures, so both must keep the same
    // order.
    item.iImage = static_cast<int>(category);
    item.pszText = texts[0].data();
    // The cells are filled at the index the list returns, which can differ from the one asked for,
    // as when row lies past the end.
    int at =
        static_cast<int>(SendMessageW(List(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    for (int column = 1; column < 3; ++column) {
        LVITEMW cell{};
        cell.iSubItem = column;
        cell.pszText = texts[column].data();
        SendMessageW(List(), LVM_SETITEMTEXTW, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(&cell));
    }
}

// The leading colons in the body reach the Win32 function instead of this method. It only marks
// the dialog to close, which happens once the running dialog procedure returns.
void Win32Face::EndDialog(int result) {
    ::EndDialog(dialog_, result);
}

void Win32Face::SetControlEnabled(int id, bool enabled) {
    EnableWindow(GetDlgItem(dialog_, id), enabled);
}

void Win32Face::SetControlShown(int id, bool shown) {
    ShowWindow(GetDlgItem(dialog_, id), shown ? SW_SHOW : SW_HIDE);
}

bool Win32Face::IsChecked(int id) {
    return IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
}

void Win32Face::SetChecked(int id, bool checked) {
    CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// The dialog's own way, so that the default push button follows the focus.
void Win32Face::SetFocusTo(int id) {
    // TRUE says that the first parameter is a control's handle, not a direction to move in.
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, id)), TRUE);
}

int Win32Face::FocusedControl() {
    HWND focused = GetFocus();
    // Only direct children count: a window nested inside a control gives 0, as does no focus at
    // all.
    if (focused == nullptr || GetParent(focused) != dialog_) return 0;
    return GetDlgCtrlID(focused);
}

// The prompt is the empty edit's cue banner, so that a typed path need not replace it.
void Win32Face::ShowPath(int id, const PathUnits& path, const char* prompt) {
    HWND edit = GetDlgItem(dialog_, id);
    const std::wstring cue = WideFromUtf8(prompt);
    // TRUE keeps the prompt visible in an empty edit even while it has the focus.
    SendMessageW(edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));
    SetWindowTextW(edit, WideFromPathUnits(path).c_str());
    // With the mark cleared, a later modified state means an edit made after this path was shown.
    SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
}

// The dialog's own focus change selects the whole text of an edit; the selection is set
// again for a dialog that was not the active window.
void Win32Face::ShowRefusedPath(int id, const PathUnits& path) {
    HWND edit = GetDlgItem(dialog_, id);
    SetWindowTextW(edit, WideFromPathUnits(path).c_str());
    SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
    SetFocusTo(id);
    SendMessageW(edit, EM_SETSEL, 0, -1);
}

PathUnits TypedPath(HWND edit) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    const std::size_t last = text.find_last_not_of(L" \t\r\n");
    return PathUnitsFromWide(text.substr(first, last - first + 1));
}

void Win32Face::TypingEnded(int id) {
    typingEnded_[id == IDC_SOURCE_PATH ? 0 : 1] = true;
}

void Win32Face::ForgetTyping() {
    typingEnded_[0] = typingEnded_[1] = false;
}

// Typing not ended yet counts too: a mnemonic presses its button without moving the focus.
std::optional<PathUnits> Win32Face::TypedPathNotTaken(int id) {
    bool& ended = typingEnded_[id == IDC_SOURCE_PATH ? 0 : 1];
    HWND edit = GetDlgItem(dialog_, id);
    if (!ended && SendMessageW(edit, EM_GETMODIFY, 0, 0) == 0) return std::nullopt;
    ended = false;
    SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
    return TypedPath(edit);
}

// A read-only edit is drawn on the dialog's colour, as the system draws every read-only edit.
void Win32Face::SetPathsEditable(bool editable) {
    for (int id : {IDC_SOURCE_PATH, IDC_DESTINATION_PATH}) {
        SendDlgItemMessageW(dialog_, id, EM_SETREADONLY, editable ? FALSE : TRUE, 0);
    }
}

void Win32Face::ResetProgress() {
    // A range of 0 to 100 lets SetProgress pass its percentage as the position: 40 fills two
    // fifths of the bar.
    SendDlgItemMessageW(dialog_, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessageW(dialog_, IDC_PROGRESS, PBM_SETPOS, 0, 0);
}

void Win32Face::SetCloseCommandEnabled(bool enabled) {
    // FALSE fetches the window's own menu; TRUE would reset it to the default.
    EnableMenuItem(GetSystemMenu(dialog_, FALSE), SC_CLOSE,
                   static_cast<UINT>(MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)));
}

// Only the selected bit changes: the focused row keeps its focus mark.
void Win32Face::SetRowSelected(int row, bool selected) {
    // A row of -1 would address all the rows at once.
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = selected ? LVIS_SELECTED : 0;
    SendMessageW(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&state));
}

std::optional<PathUnits> Win32Face::ChooseSourceFile(const PathUnits& current) {
    std::optional<std::wstring> chosen = RunSourceChooser(dialog_, WideFromPathUnits(current));
    // No choice stays distinct from an empty path.
    if (!chosen) return std::nullopt;
    return PathUnitsFromWide(*chosen);
}

std::optional<PathUnits> Win32Face::ChooseDestinationDirectory(const PathUnits& current) {
    std::optional<std::wstring> chosen = RunDestinationChooser(dialog_, WideFromPathUnits(current));
    if (!chosen) return std::nullopt;
    return PathUnitsFromWide(*chosen);
}

bool Win32Face::ShowReport(const char* text) {
    MessageBoxW(dialog_, WideFromUtf8(text).c_str(), WideFromUtf8(kTitleProgram).c_str(),
                MB_OK | MB_ICONINFORMATION);
    return false;
}

void Win32Face::OpenLocalPath(const PathUnits& path) {
    ShellExecuteW(dialog_, L"open", WideFromPathUnits(path).c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

PathUnits Win32Face::ProgramDirectory() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return {};
    path.resize(cut);
    return PathUnitsFromWide(path);
}

}  // namespace vantrelo
