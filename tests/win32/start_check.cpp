// start_check PROGRAM: starts vantrelo.exe from another working directory, waits for its
// main dialog, prints how many kinds its list shows, and closes it with the Close command.
// Exits 0 when the dialog came up with at least one kind and the program then ended with 0;
// prints the message box instead when one came up (a missing catalogue).
//
// start_check PROGRAM --pose SOURCE DESTINATION SECONDS: the same, but first shows the two
// paths, selects every kind, prints the dialog's place on the screen ("posed X Y W H") and
// waits SECONDS before closing it, for a screenshot.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "tests/win32/window_finder.h"

using namespace vantrelo::testing;

int wmain(int argc, wchar_t** argv) {
    const bool pose = argc == 6 && std::wstring(argv[2]) == L"--pose";
    if (argc != 2 && !pose) {
        std::fprintf(stderr, "usage: start_check PROGRAM [--pose SOURCE DESTINATION SECONDS]\n");
        return 2;
    }
    std::wstring line = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    wchar_t elsewhere[MAX_PATH];
    GetWindowsDirectoryW(elsewhere, MAX_PATH);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, elsewhere,
                        &start, &process)) {
        std::fprintf(stderr, "start_check: could not start the program\n");
        return 1;
    }
    int result = 1;
    for (int waited = 0; waited < 20000; waited += 20) {
        HWND dialog = DialogWindows(process.dwProcessId, L"Vantrelo 1.5").empty()
                          ? nullptr
                          : DialogWindows(process.dwProcessId, L"Vantrelo 1.5").front();
        if (dialog != nullptr && IsWindowVisible(dialog)) {
            auto rows = SendMessageW(GetDlgItem(dialog, 1024), LVM_GETITEMCOUNT, 0, 0);
            std::printf("kinds listed: %d\n", static_cast<int>(rows));
            if (pose) {
                SetDlgItemTextW(dialog, 1000, argv[3]);
                SetDlgItemTextW(dialog, 1001, argv[4]);
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1004)));
                Sleep(500);
                RECT place{};
                GetWindowRect(dialog, &place);
                std::printf("posed %ld %ld %ld %ld\n", place.left, place.top,
                            place.right - place.left, place.bottom - place.top);
                std::fflush(stdout);
                Sleep(static_cast<DWORD>(_wtoi(argv[5]) * 1000));
            }
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            result = rows > 0 ? 0 : 1;
            break;
        }
        HWND box = DialogWindows(process.dwProcessId, L"Error").empty()
                       ? nullptr
                       : DialogWindows(process.dwProcessId, L"Error").front();
        if (box != nullptr) {
            std::string text;
            for (wchar_t c : MessageBoxText(box)) text.push_back(static_cast<char>(c));
            std::printf("message: %s\n", text.c_str());
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            break;
        }
        Sleep(20);
    }
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "start_check: the program did not end\n");
        TerminateProcess(process.hProcess, 99);
        return 1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit code: %lu\n", static_cast<unsigned long>(code));
    return code == 0 ? result : 1;
}
