// windows.h first: the other system headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <atomic>
#include <iterator>

#include "cli/cli_platform.h"
#include "core/globals.h"

namespace vantrelo {
namespace {

// The first stop request's exit status; 0 until one comes.
std::atomic<int> g_stopStatus{0};
// Set once the records are written; a console close waits for it.
HANDLE g_recordsWritten = nullptr;

std::string Utf8(const wchar_t* text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(bytes - 1));
    return out;
}

int StatusOfEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return 130;  // as for SIGINT
        case CTRL_CLOSE_EVENT:
            return 129;  // the terminal went away: as for SIGHUP
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return 143;  // as for SIGTERM
        default:
            return 0;
    }
}

// Runs on a thread of its own that the system starts for the event. Every one is Cancel;
// none is left to the system, which would end the program before its records are written.
BOOL WINAPI OnConsoleControl(DWORD event) {
    const int status = StatusOfEvent(event);
    if (status == 0) return FALSE;
    int none = 0;
    g_stopStatus.compare_exchange_strong(none, status);
    g_stopRequested = 1;
    // After these the system ends the program once the handler returns (or a few seconds
    // have passed): hold it until the search has stopped and its records are written.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && g_recordsWritten != nullptr) {
        WaitForSingleObject(g_recordsWritten, INFINITE);
    }
    return TRUE;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // The 8-bit argv holds the ANSI code page's idea of each argument, which loses every
    // character outside it; the wide command line has them all.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

void PrepareOutput() {
    // The console shows the UTF-8 bytes as text; a pipe or a file gets them as they are.
    SetConsoleOutputCP(CP_UTF8);
}

std::wstring Wide(const std::string& utf8) {
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), units);
    wide.resize(static_cast<std::size_t>(units - 1));
    return wide;
}

bool ErrorsGoToATerminal() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
    // The progress line redraws itself with control sequences, which older consoles print.
    return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::string ProgramDirectory() {
    wchar_t path[32768];
    DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path)) return {};
    std::string text = Utf8(path);
    std::size_t separator = text.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : text.substr(0, separator + 1);
}

std::uint64_t FileSizeAt(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool SeekFileTo(std::FILE* file, std::uint64_t offset) {
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::optional<FileIdentity> IdentityOfExisting(const std::filesystem::path& path) {
    // No access asked for: the identity of a file another program holds open is still told.
    // Backup semantics let a directory be opened too; links are followed.
    HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool told = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!told) return std::nullopt;
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
        false};
}

bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::FILE* OpenFileAt(const std::string& path, const char* mode) {
    return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

void InstallStopHandlers() {
    if (g_recordsWritten == nullptr) g_recordsWritten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int StopExitStatus() {
    return g_stopStatus.load();
}

void StopRecordsWritten() {
    if (g_recordsWritten != nullptr) SetEvent(g_recordsWritten);
}

bool HandleConsoleControl(unsigned long event) {
    return OnConsoleControl(static_cast<DWORD>(event)) != FALSE;
}

}  // namespace vantrelo
