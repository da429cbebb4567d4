// Finding the dialog's windows from a test: top-level windows by process, class and title,
// and the texts of their controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vantrelo::testing {

inline std::wstring WindowText(HWND window) {
    wchar_t text[1024];
    int length = GetWindowTextW(window, text, 1024);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

inline std::wstring ControlText(HWND dialog, int id) {
    return WindowText(GetDlgItem(dialog, id));
}

inline std::wstring ClassOf(HWND window) {
    wchar_t name[256];
    int length = GetClassNameW(window, name, 256);
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

// The process's visible or hidden top-level dialog windows with the title given (any title
// when empty).
inline std::vector<HWND> DialogWindows(DWORD process, const std::wstring& title) {
    struct Search {
        DWORD process;
        const std::wstring* title;
        std::vector<HWND> found;
    } search{process, &title, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->process && ClassOf(window) == L"#32770" &&
                (s->title->empty() || WindowText(window) == *s->title)) {
                s->found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits up to timeoutMs for a dialog window with that title.
inline HWND WaitForDialog(DWORD process, const std::wstring& title, int timeoutMs = 20000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        std::vector<HWND> found = DialogWindows(process, title);
        if (!found.empty()) return found.front();
        Sleep(10);
    }
    return nullptr;
}

// A message box's text: the static control the system gives the id 0xFFFF.
inline std::wstring MessageBoxText(HWND box) {
    return ControlText(box, 0xFFFF);
}

}  // namespace vantrelo::testing
