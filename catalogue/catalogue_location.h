// Which catalogue the programs read: the one named on the command line, else the user's
// own, else the one beside the program, else the installed one.
#pragma once

#include <string>
#include <vector>

namespace vantrelo {

// The folders an installed catalogue lies in, in the order they are looked at: the
// system's configuration folder (/etc/vantrelo), then the data folder older installs used
// (/usr/share/vantrelo). Empty on Windows, where the installer puts it beside the program.
std::vector<std::string> InstalledCatalogueFolders();

// The user's own catalogue: $XDG_CONFIG_HOME/vantrelo/Vantrelo.ini, with ~/.config when
// XDG_CONFIG_HOME is unset, empty or relative (on Windows %APPDATA%\Vantrelo\Vantrelo.ini).
// Empty when the environment names no such folder.
std::string UserCataloguePath();

// The places looked at when no catalogue is named, in order.
std::vector<std::string> CataloguePlaces(
    const std::string& besideProgram,
    const std::vector<std::string>& installedFolders = InstalledCatalogueFolders());

// named when it is not empty (a front end's --catalogue); otherwise the first of
// CataloguePlaces that exists; otherwise besideProgram, so that the failure names where a
// catalogue belongs. besideProgram is the catalogue's path in the program's own directory.
std::string FindCatalogue(
    const std::string& named, const std::string& besideProgram,
    const std::vector<std::string>& installedFolders = InstalledCatalogueFolders());

// FindCatalogue with none named.
std::string ChooseCataloguePath(const std::string& besideProgram);

}  // namespace vantrelo
