// What the command line needs of the operating system beyond the engine's file services;
// one implementation per platform (cli_platform_posix.cpp here).
#pragma once

#include <cstdint>
#include <string>

namespace vantrelo {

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
