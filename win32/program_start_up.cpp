// vantrelo.exe: start-up, then the main dialog until it is closed.
#include <windows.h>

#include <commctrl.h>

#include <iterator>

#include "core/globals.h"
#include "win32/main_dialog.h"
#include "win32/resource_ids.h"

namespace vantrelo {
namespace {

// The catalogue is read relative to the working directory, which becomes the program's
// own. Its directory comes from the module's path, which, unlike the command line, holds
// it whether the program was started quoted, unquoted or with arguments.
void EnterProgramDirectory() {
    wchar_t path[32768];
    DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path)) return;
    wchar_t* cut = nullptr;
    for (wchar_t* c = path; *c != L'\0'; ++c) {
        if (*c == L'\\' || *c == L'/') cut = c;
    }
    if (cut == nullptr) return;
    // The root keeps its backslash: "C:" alone would name the drive's current directory.
    if (cut > path && cut[-1] == L':') ++cut;
    *cut = L'\0';
    SetCurrentDirectoryW(path);
}

}  // namespace
}  // namespace vantrelo

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    using namespace vantrelo;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    g_instance = instance;
    EnterProgramDirectory();
    g_osMajorVersion = QueryOsMajorVersion();
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialogProc, 0);
    return 0;
}
