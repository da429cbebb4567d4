// What the program does before its window: a catalogue named on the command line is fixed
// where the user meant it, the program's own directory becomes the working directory (the
// catalogue beside it is found there), the system's version is recorded, and the main window
// runs until it is closed.
#pragma once

#include <QString>

namespace vantrelo {

// The directory of the running program file, found from the executable itself (not from
// the command line, which may name it by a relative path, through PATH or by a link).
QString ProgramDirectoryFromCommandLine();

// Needs the QApplication. namedCatalogue is --catalogue's FILE (empty: none), relative to
// the directory the program was started in. Always returns 0, the program's exit code.
int RunStartUp(const QString& namedCatalogue = {});

}  // namespace vantrelo
