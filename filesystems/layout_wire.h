// A disk's layout as bytes, for the process that read it to hand it over whole.
#pragma once

#include <string>

#include "filesystems/disk_layout.h"

namespace vantrelo {

void EncodeLayout(const DiskLayout& layout, std::string& bytes);
// False when bytes are no whole layout (layout is then as far as they went).
bool DecodeLayout(const std::string& bytes, DiskLayout& layout);

}  // namespace vantrelo
