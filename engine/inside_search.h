// The search inside decoded data (--decompress): a compressed stream the search found, or the
// compressed members of a ZIP file, are decoded and their bytes searched with the same kinds,
// file numbers going on, and so on inside what is found there, to the request's depth. Every
// stream is decoded through fixed buffers into a store that keeps a few MiB in memory and the
// rest in a temporary file of no name, and no file decodes past its cap.
#pragma once

#include <cstdint>
#include <vector>

#include "core/host.h"
#include "engine/kind_scan.h"

namespace vantrelo {

// Whether a file found in decoded data at offset, of size bytes, lies whole in a block its
// stream stored as it is: the search of the data above found it where it lies there.
bool LiesAsItIsAbove(const SearchContext& context, std::uint64_t offset, std::uint64_t size);

// Whether the search decodes kind's files to search inside them.
bool DecodesInside(const KindScan& kind);

// Decodes the file of kind at offset (of size bytes) and searches inside it. 0: the search
// goes on; 1: writing failed inside, reported, and the search must stop.
int SearchInside(Host& dialog, KindScan& kind, std::uint64_t offset, std::uint64_t size,
                 SearchContext& context);

// Reads decoded data (source) once for kinds, as the search reads its source, with buffers
// of its own (scan_driver.cpp).
int ScanInsideSource(Host& dialog, std::vector<KindScan>& kinds, FileHandle source,
                     SearchContext& context);

}  // namespace vantrelo
