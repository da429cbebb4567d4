// Reads the catalogue into FormatTable and the format list.
#pragma once

#include <cstddef>

#include "core/host.h"

namespace vantrelo {

inline constexpr const char* kCatalogueFileName = "Vantrelo.ini";

// Each name found lives in a block of this many bytes, so it keeps at most 49 characters.
inline constexpr std::size_t kSectionNameBlock = 50;

// Fills FormatTable and the list, one entry and row per section in file order. When the
// catalogue cannot be loaded it shows "Couldn't load file '<path>'." with no owner window
// and ends the dialog instead.
void LoadFormatDefinitions(Host& dialog, const char* cataloguePath = kCatalogueFileName);

// Splits buffer[0, length) at each separator into new 50-byte blocks stored in names; an
// empty name ends the split, and so does reaching capacity. Returns the count; the caller
// frees the blocks with delete[].
int SplitNullSeparatedList(const char* buffer, std::size_t length, char separator, char** names,
                           int capacity);

}  // namespace vantrelo
