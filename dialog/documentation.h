// The program's own documentation, which the link label opens: the README installed with
// the program, found from the program's directory so that the package and an install under
// any prefix each find their own; for a program in its build tree, the README of the source
// it was built from.
#pragma once

#include <filesystem>
#include <vector>

#include "dialog/dialog_face.h"

namespace vantrelo {

// Where the build installs the README, from the program's directory; the source's README,
// empty on Windows. Kept whole in the program, where the package's test looks for them.
extern const char kInstalledReadme[];
extern const char kSourceReadme[];

// Where the README may lie for a program in programDirectory, the first choice first.
std::vector<std::filesystem::path> DocumentationPlaces(
    const std::filesystem::path& programDirectory);

// The first of those places that holds a file; empty when none does.
std::filesystem::path FindDocumentation(const std::filesystem::path& programDirectory);

// The link label's command: the README in the program the desktop opens it with, or, when
// it is not there, a message that says where it belongs.
void OpenDocumentation(DialogFace& face);

}  // namespace vantrelo
