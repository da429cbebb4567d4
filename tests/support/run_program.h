// Runs a program with its output captured, as a script would.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vantrelo::testing {

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

#ifdef _WIN32
using ProgramId = DWORD;

inline std::wstring WideText(const std::string& utf8) {
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), units);
    wide.resize(wide.size() - 1);
    return wide;
}

// One argument quoted as CommandLineToArgvW reads it back.
inline std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// The programs print in text mode; the tests compare lines.
inline std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// One start of the program; *started says whether it ran at all.
inline ProgramResult RunProgramOnce(const std::string& program,
                                    const std::vector<std::string>& args,
                                    const std::string& directory,
                                    const std::function<void(ProgramId)>& afterStart,
                                    bool ownGroup, bool* started) {
    *started = false;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        return {};
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    std::wstring line = QuotedArgument(WideText(program));
    for (const std::string& arg : args) line += L" " + QuotedArgument(WideText(arg));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = outWrite;
    start.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    std::wstring where = WideText(directory);
    *started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                              ownGroup ? CREATE_NEW_PROCESS_GROUP : 0, nullptr,
                              directory.empty() ? nullptr : where.c_str(), &start, &process) != 0;
    const DWORD startError = *started ? 0 : GetLastError();
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    ProgramResult result;
    if (!*started) {
        // Said in the output, so that a failing test shows the program never ran.
        result.err = "CreateProcessW failed with error " + std::to_string(startError);
        CloseHandle(outRead);
        CloseHandle(errRead);
        return result;
    }
    auto collect = [](HANDLE from, std::string* into) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            into->append(buffer, got);
        }
    };
    std::thread errors(collect, errRead, &result.err);
    std::thread trigger;
    if (afterStart) trigger = std::thread([&] { afterStart(process.dwProcessId); });
    collect(outRead, &result.out);
    errors.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    if (trigger.joinable()) trigger.join();
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(outRead);
    CloseHandle(errRead);
    result.out = WithoutCarriageReturns(result.out);
    result.err = WithoutCarriageReturns(result.err);
    return result;
}

// Runs program with args in directory (empty: this process's), in a process group of its
// own so that a test can send it Ctrl-Break (ownGroup false: in this process's, which a
// Ctrl-C sent to the whole console reaches). afterStart, when given, runs with the child's
// process id once it has started, while its output is being collected. A start that fails
// is tried again a few times: under Wine a new process now and then fails to come up when
// many start at once, which is no fault of the program under test.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& directory = {},
                                std::function<void(ProgramId)> afterStart = {},
                                bool ownGroup = true) {
    ProgramResult result;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) Sleep(250);
        bool started = false;
        result = RunProgramOnce(program, args, directory, afterStart, ownGroup, &started);
        if (started) break;
    }
    return result;
}
#else
using ProgramId = pid_t;

// Runs program with args in directory (empty: this process's). afterStart, when given,
// runs with the child's pid once it has started, while its output is being collected.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& directory = {},
                                std::function<void(ProgramId)> afterStart = {}) {
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    std::thread trigger;
    if (afterStart) trigger = std::thread([&] { afterStart(child); });
    ProgramResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP)) == 0) continue;
            char buffer[4096];
            ssize_t got = read(fd.fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(fd.fd);
                fd.fd = -1;
                --open;
                continue;
            }
            (fd.fd == outPipe[0] ? result.out : result.err)
                .append(buffer, static_cast<std::size_t>(got));
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (trigger.joinable()) trigger.join();
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

#endif

}  // namespace vantrelo::testing
