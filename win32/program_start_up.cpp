// vantrelo.exe: start-up, then the main dialog until it is closed.
//   vantrelo.exe [--catalogue FILE]
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>
#include <optional>
#include <string>

#include "catalogue/catalogue_location.h"
#include "catalogue/load_format_definitions.h"
#include "core/globals.h"
#include "dialog/run_control.h"
#include "win32/main_dialog.h"
#include "win32/resource_ids.h"
#include "win32/win32_text.h"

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

// --catalogue FILE (or --catalogue=FILE): FILE made whole, since the working directory is
// about to change under it; nothing when it is not given; false for any other argument.
bool ReadCommandLine(std::optional<std::wstring>& catalogue, bool& decompress) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return true;
    bool understood = true;
    std::wstring named;
    for (int i = 1; i < count && understood; ++i) {
        const std::wstring argument = arguments[i];
        if (argument == L"--decompress") {
            decompress = true;
            continue;
        }
        if (argument == L"--catalogue" && i + 1 < count) {
            named = arguments[++i];
        } else if (argument.rfind(L"--catalogue=", 0) == 0) {
            named = argument.substr(12);
        } else {
            understood = false;
        }
        if (understood && named.empty()) understood = false;
    }
    LocalFree(arguments);
    if (!understood) return false;
    if (!named.empty()) {
        wchar_t whole[32768];
        DWORD length =
            GetFullPathNameW(named.c_str(), static_cast<DWORD>(std::size(whole)), whole, nullptr);
        catalogue = length > 0 && length < std::size(whole) ? std::wstring(whole) : named;
    }
    return true;
}

}  // namespace
}  // namespace vantrelo

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    using namespace vantrelo;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    g_instance = instance;
    std::optional<std::wstring> named;
    bool decompress = false;
    if (!ReadCommandLine(named, decompress)) {
        MessageBoxW(nullptr, L"Usage: vantrelo [--catalogue FILE] [--decompress]", L"Vantrelo",
                    MB_OK | MB_ICONERROR);
        return 2;
    }
    EnterProgramDirectory();
    SetSearchInsideCompressed(decompress);
    const std::string catalogue =
        FindCatalogue(named ? Utf8FromWide(*named) : std::string(), kCatalogueFileName);
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialogProc,
                    reinterpret_cast<LPARAM>(&catalogue));
    return 0;
}
