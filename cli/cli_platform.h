// What the command line needs of the operating system beyond the engine's file services;
// one implementation per platform (cli_platform_posix.cpp, cli_platform_win32.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrelo {

// The program's arguments as UTF-8, the program's name first.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Readies the standard streams for UTF-8 text.
void PrepareOutput();

// The file-system path named by UTF-8 text (on Linux, by the file system's bytes).
std::filesystem::path PathFromUtf8(const std::string& text);

// What tells one file from every other while it exists: on Linux the file system's device
// and inode (for a device node, the device it stands for), on Windows the volume's serial
// number and the file index.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool device = false;  // volume and file are a device's numbers, wherever its node lies
};

// The identity of the file path names, after following links; none when there is none.
std::optional<FileIdentity> IdentityOfExisting(const std::filesystem::path& path);

// Whether two names in one directory name one file (on Windows, letters in either case).
bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b);

// fopen for a path in UTF-8 (on Linux, the file system's bytes).
std::FILE* OpenFileAt(const std::string& path, const char* mode);

// Moves file's position to offset bytes from its start (past 2 GiB too). False on failure.
bool SeekFileTo(std::FILE* file, std::uint64_t offset);

// The directory of the running program, with its separator; empty when it cannot be told.
std::string ProgramDirectory();

// From now on every request to stop is Cancel: it sets g_stopRequested, and the search
// ends as Cancel ends it, with its records written. On Linux SIGINT, SIGTERM and SIGHUP
// (each unless it was ignored when the program started, as nohup leaves SIGHUP); on
// Windows Ctrl-C, Ctrl-Break, closing the console, logging off and shutting down. Later
// requests change nothing: only SIGKILL (or ending the process on Windows) ends it at once.
void InstallStopHandlers();

// The exit status the first stop request asks for: 128 + the signal (130 for SIGINT, 143
// for SIGTERM, 129 for SIGHUP; on Windows 130 for Ctrl-C and Ctrl-Break, 129 for closing
// the console, 143 for logging off or shutting down); 0 when none came.
int StopExitStatus();

// Tells the stop handlers that the records are written. On Windows the system ends the
// program as soon as the handler of a console close returns: it waits for this.
void StopRecordsWritten();

#ifdef _WIN32
// The console control handler itself, for the tests: the event's number as Windows gives
// it, true when it was taken as a stop.
bool HandleConsoleControl(unsigned long event);
#endif

bool ErrorsGoToATerminal();

// The size of the file at path (UTF-8 or the file system's bytes); 0 when it has none.
std::uint64_t FileSizeAt(const std::string& path);

}  // namespace vantrelo
