// Names each hit's output file: the next File%04d.<extension> not yet in the destination.
#pragma once

#include <set>

#include "core/globals.h"

namespace vantrelo {

// Longest output name: "File" + a 32-bit count + "." + a four-character extension.
inline constexpr int kMaxOutputNameLength = 19;
// Longest destination path (in UTF-16 units) that leaves room for every output name.
inline constexpr int kMaxDestinationUnits = kPathUnits - 1 - 1 - kMaxOutputNameLength;

// Writes into outputPath the destination, a '/' unless the destination ends with one, and
// "File%04d.<extension>" for fileCounter, moving fileCounter past names that anything
// stands at (a file, a directory, a link, to nothing too), and past the numbers in alsoTaken when
// given (the names a dry run would have written). The destination must be at most
// kMaxDestinationUnits long.
void ChooseOutputPath(const char16_t* destinationPath, int& fileCounter, const char* extension,
                      char16_t* outputPath, const std::set<int>* alsoTaken = nullptr);

}  // namespace vantrelo
