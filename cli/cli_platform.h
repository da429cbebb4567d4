// What the command line needs of the operating system beyond the engine's file services;
// one implementation per platform (cli_platform_posix.cpp, cli_platform_win32.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrelo {

// The program's arguments as UTF-8, the program's name first.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Readies the standard streams for UTF-8 text.
void PrepareOutput();

// The file-system path named by UTF-8 text (on Linux, by the file system's bytes).
std::filesystem::path PathFromUtf8(const std::string& text);

// fopen for a path in UTF-8 (on Linux, the file system's bytes).
std::FILE* OpenFileAt(const std::string& path, const char* mode);

// The directory of the running program, with its separator; empty when it cannot be told.
std::string ProgramDirectory();

// Ctrl-C from now on is Cancel (it sets g_stopRequested); a second one ends the program at
// once, for a size rule that walks a huge source without looking at the stop flag.
void InstallInterruptHandler();
bool WasInterrupted();

bool ErrorsGoToATerminal();

// The size of the file at path (UTF-8 or the file system's bytes); 0 when it has none.
std::uint64_t FileSizeAt(const std::string& path);

}  // namespace vantrelo
