// Which catalogue the programs read when the user names none.
#pragma once

#include <string>

namespace vantrelo {

// The folder an installed catalogue lies in, as the build was told (empty: none).
std::string InstalledDataFolder();

// besideProgram (the catalogue's path in the program's own directory) when a file is
// there, so a catalogue beside the program always wins; otherwise the one in dataFolder,
// when it exists; otherwise besideProgram again, so that the failure names where a
// catalogue belongs.
std::string ChooseCataloguePath(const std::string& besideProgram,
                                const std::string& dataFolder = InstalledDataFolder());

}  // namespace vantrelo
