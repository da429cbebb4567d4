#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <climits>
#include <csignal>

#include "cli/cli_platform.h"
#include "core/globals.h"

namespace vantrelo {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The first stop signal. The handler blocks the other stop signals only on the thread it
// runs on: two signals that reach two threads at once run it side by side, and the first
// to set this is the first.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);  // so the handler may use it

void OnStopSignal(int number) {
    int none = 0;
    g_stopSignal.compare_exchange_strong(none, number);
    g_stopRequested = 1;
    // A reader of the report on a pipe may have been ended by the same Ctrl-C: writing to
    // it must fail with EPIPE, not end this program before its other records are written.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void PrepareOutput() {}

std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(text);
}

std::optional<FileIdentity> IdentityOfExisting(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    // Two nodes of one disk are one source.
    if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)) {
        return FileIdentity{S_ISBLK(info.st_mode) ? 1u : 2u, info.st_rdev, true};
    }
    return FileIdentity{info.st_dev, info.st_ino, false};
}

bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a == b;
}

std::FILE* OpenFileAt(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

bool SeekFileTo(std::FILE* file, std::uint64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::string ProgramDirectory() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    path[length] = '\0';
    std::string text(path);
    std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Reads and writes go on after the handler, so that the records are written whole.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : kStopSignals) sigaddset(&action.sa_mask, number);
    for (int number : kStopSignals) {
        struct sigaction old {};
        // A signal ignored from the start (nohup, a background job) stays ignored.
        if (sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}

int StopExitStatus() {
    const int first = g_stopSignal.load();
    return first != 0 ? 128 + first : 0;
}

void StopRecordsWritten() {}

bool ErrorsGoToATerminal() {
    return isatty(STDERR_FILENO) == 1;
}

std::uint64_t FileSizeAt(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace vantrelo
