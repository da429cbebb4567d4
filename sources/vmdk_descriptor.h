// A VMDK disk's descriptor: the text that names its extent files and any parent disk. It
// is a file of its own (flat and split disks) or lies inside a sparse extent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_services.h"

namespace vantrelo {

struct VmdkDescriptor {
    std::string createType;
    // The extents' files, in order, as the descriptor names them.
    std::vector<std::string> extents;
    // The parent a delta disk's bytes are read through, when it has one.
    std::string parent;
};

// Whether the start of a file is a VMDK's: a sparse extent's header ("KDMV", or "COWD" of
// older ESX disks) or a descriptor's first line.
bool LooksLikeVmdk(const std::uint8_t* head, std::size_t length);

// The descriptor of the VMDK file, text or inside its sparse header; false when it has none
// that can be read.
bool ReadVmdkDescriptor(FileHandle file, std::string& text);

VmdkDescriptor ParseVmdkDescriptor(const std::string& text);

}  // namespace vantrelo
