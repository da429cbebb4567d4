// The disk images whose disk lies in their files as it is: a fixed VHD (the disk, then a
// footer of 512 bytes) and a flat VMDK (a descriptor naming stretches of extent files, and
// of zeros). They are read as those stretches, as a raw file is, on every platform.
#pragma once

#include <string>

#include "sources/container_reader.h"

namespace vantrelo {

// A VHD at path (file is it, open) whose footer says fixed; no bytes and no reason for a
// dynamic or differencing one, which its library reads.
ContainerOpening OpenFixedVhd(const std::u16string& path, FileHandle file);

// A VMDK at path whose descriptor names flat and zero extents only; no bytes and no reason
// for one with a sparse extent, which its library reads.
ContainerOpening OpenFlatVmdk(const std::u16string& path, FileHandle file);

}  // namespace vantrelo
