// Names each hit's output file: the next File%04d.<extension> not yet in the destination,
// or in the extension's own folder inside it.
#pragma once

#include <cstddef>
#include <set>

#include "core/globals.h"

namespace vantrelo {

// Longest output name: "File" + a 32-bit count + "." + a four-character extension.
inline constexpr int kMaxOutputNameLength = 19;
// Longest destination path (in UTF-16 units) that leaves room for every output name.
inline constexpr int kMaxDestinationUnits = kPathUnits - 1 - 1 - kMaxOutputNameLength;

// The longest destination that leaves room for the names of extensions up to
// extensionLength characters long, in their folders when inFolder (kMaxDestinationUnits for
// four characters without).
int MaxDestinationUnits(std::size_t extensionLength, bool inFolder);

// Writes into outputPath the destination, a separator unless the destination ends with one,
// with inFolder the extension and a separator, and "File%04d.<extension>" for fileCounter,
// moving fileCounter past names that anything stands at (a file, a directory, a link, to
// nothing too), and past the numbers in alsoTaken when given (the names a dry run would
// have written). The destination must leave room for the name (MaxDestinationUnits).
// Returns where in outputPath the path inside the destination begins.
std::size_t ChooseOutputPath(const char16_t* destinationPath, int& fileCounter,
                             const char* extension, char16_t* outputPath,
                             const std::set<int>* alsoTaken = nullptr, bool inFolder = false);

// Writes into folderPath the destination and the extension's folder inside it.
void FormKindFolderPath(const char16_t* destinationPath, const char* extension,
                        char16_t* folderPath);

}  // namespace vantrelo
