// A VMDK disk's descriptor: the text that names its extent files and any parent disk. It
// is a file of its own (flat and split disks) or lies inside a sparse extent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_services.h"

namespace vantrelo {

// One extent line: RW 4192256 FLAT "disk-flat.vmdk" 0 (access, sectors, type, file and,
// for a flat extent, the sector of the file it begins at).
struct VmdkExtent {
    std::string access;
    std::uint64_t sectors = 0;
    std::string type;
    std::string file;  // empty for a ZERO extent
    std::uint64_t offset = 0;
};

struct VmdkDescriptor {
    std::string createType;
    std::vector<VmdkExtent> extents;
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
