#include <windows.h>

#include "core/globals.h"

namespace vantrelo {

// RtlGetVersion tells the true version: GetVersionEx answers 6.2 to every program whose
// manifest does not name the newer systems.
int QueryOsMajorVersion() {
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return 0;
    FARPROC found = GetProcAddress(ntdll, "RtlGetVersion");
    if (found == nullptr) return 0;
    RtlGetVersionCall call;
    static_assert(sizeof call == sizeof found);
    __builtin_memcpy(&call, &found, sizeof call);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (call(&version) != 0) return 0;
    return static_cast<int>(version.dwMajorVersion);
}

}  // namespace vantrelo
