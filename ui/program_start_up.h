// What the program does before its window: its own directory becomes the working
// directory (the catalogue is found there), the system's version is recorded, and the main
// window runs until it is closed.
#pragma once

#include <QString>

namespace vantrelo {

// The directory of the running program file, found from the executable itself (not from
// the command line, which may name it by a relative path, through PATH or by a link).
QString ProgramDirectoryFromCommandLine();

// Needs the QApplication. Always returns 0, the program's exit code.
int RunStartUp();

}  // namespace vantrelo
