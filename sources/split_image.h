// Split raw images: pieces named .001, .002, ... (or .000, or .aa, .ab, ...) beside each
// other, read one after another as one disk.
#pragma once

#include <string>

#include "sources/container_reader.h"

namespace vantrelo {

// Opens path and the pieces after it. Without a second piece the file is no split image:
// no bytes and no reason, unless forced, where one piece is taken as the whole image.
ContainerOpening OpenSplitImage(const std::u16string& path, bool forced);

}  // namespace vantrelo
