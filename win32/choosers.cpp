#include "win32/choosers.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <cwchar>

#include "core/globals.h"
#include "dialog/dialog_texts.h"
#include "dialog/path_rules.h"
#include "win32/win32_face.h"
#include "win32/win32_text.h"

namespace vantrelo {
namespace {

// What the folder chooser's callback works with.
struct FolderChooser {
    std::wstring title;
    std::wstring current;
    // The static that shows the title above the folders, once found.
    HWND instruction = nullptr;
    // Whether OK is for the folder selected last.
    bool accepted = false;
};

// The chooser open now (it is modal: one at a time).
FolderChooser* g_openChooser = nullptr;

// Some choosers enable OK again for every file-system folder once the callback has
// returned; a timer's message comes after that, and tells the last selection's answer.
void CALLBACK ApplyAnswer(HWND chooser, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
    KillTimer(chooser, timer);
    if (g_openChooser != nullptr) {
        SendMessageW(chooser, BFFM_ENABLEOK, 0, g_openChooser->accepted ? 1 : 0);
    }
}

HWND FindStaticWithText(HWND chooser, const std::wstring& text) {
    struct Search {
        const std::wstring* text;
        HWND found;
    } search{&text, nullptr};
    EnumChildWindows(
        chooser,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[16];
            wchar_t shown[512];
            GetClassNameW(child, name, 16);
            GetWindowTextW(child, shown, 512);
            if (_wcsicmp(name, L"Static") == 0 && *s->text == shown) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

std::optional<std::wstring> RunSourceChooser(HWND owner, const std::wstring& current) {
    // The chooser works on a copy: a chooser that fails (a name too long for the buffer)
    // writes into its buffer too, and a failed choice must change nothing.
    wchar_t chosen[kPathUnits] = {};
    std::wcsncpy(chosen, current.c_str(), kPathUnits - 1);
    std::wstring title = WideFromUtf8(kSourceChooserTitle);
    // "*.*" matches every name on Windows, those without a dot too; then the images this
    // build reads, each as "name (patterns)", a NUL, the patterns with ';' between, a NUL.
    std::wstring filter(L"All files (*.*)\0*.*\0", 18);
    for (const ChooserFilter& images : kImageFilters) {
        std::wstring patterns = WideFromUtf8(images.patterns);
        std::wstring shown = patterns;
        for (wchar_t& c : patterns) c = c == L' ' ? L';' : c;
        filter += WideFromUtf8(images.name) + L" (" + shown + L")" + L'\0' + patterns + L'\0';
    }
    filter += L'\0';
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = chosen;
    request.nMaxFile = kPathUnits;
    request.lpstrInitialDir = L".";
    request.lpstrTitle = title.c_str();
    request.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHAREAWARE |
                    OFN_EXPLORER | OFN_NODEREFERENCELINKS;
    if (!GetOpenFileNameW(&request)) return std::nullopt;
    return std::wstring(chosen);
}

int CALLBACK BrowseFolderCallback(HWND chooser, UINT event, LPARAM parameter, LPARAM data) {
    auto* state = reinterpret_cast<FolderChooser*>(data);
    if (event == BFFM_INITIALIZED) {
        state->instruction = FindStaticWithText(chooser, state->title);
        // Opens where the last choice was.
        if (!state->current.empty()) {
            SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE,
                         reinterpret_cast<LPARAM>(state->current.c_str()));
        }
    }
    if (event != BFFM_SELCHANGED) return 0;
    state->accepted = false;
    std::wstring instruction = state->title;
    // The wide form: a folder whose name is not in the ANSI code page is a folder too.
    wchar_t path[MAX_PATH];
    if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(parameter), path)) {
        const std::string refusal = CheckDestinationPath(PathUnitsFromWide(path));
        state->accepted = refusal.empty();
        if (!state->accepted) instruction = WideFromUtf8(refusal.c_str());
    }
    SendMessageW(chooser, BFFM_ENABLEOK, 0, state->accepted ? 1 : 0);
    SetTimer(chooser, 1, USER_TIMER_MINIMUM, ApplyAnswer);
    if (state->instruction != nullptr) SetWindowTextW(state->instruction, instruction.c_str());
    return 0;
}

std::optional<std::wstring> RunDestinationChooser(HWND owner, const std::wstring& current) {
    // The new-style chooser needs COM in a single-threaded apartment; once is enough.
    static const bool comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    (void)comReady;
    FolderChooser state{WideFromUtf8(kDestinationChooserTitle), current, nullptr, false};
    wchar_t displayName[MAX_PATH];
    BROWSEINFOW request{};
    request.hwndOwner = owner;
    request.pszDisplayName = displayName;
    request.lpszTitle = state.title.c_str();
    request.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    request.lpfn = BrowseFolderCallback;
    request.lParam = reinterpret_cast<LPARAM>(&state);
    g_openChooser = &state;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&request);
    g_openChooser = nullptr;
    if (item == nullptr) return std::nullopt;
    // Only a full path replaces the destination, never the display name alone.
    wchar_t path[MAX_PATH];
    bool isPath = SHGetPathFromIDListW(item, path) != FALSE;
    CoTaskMemFree(item);
    if (!isPath) return std::nullopt;
    return std::wstring(path);
}

}  // namespace vantrelo
