// The primary entries of an MBR and the entries of a GPT, read by hand: libtsk refuses a
// whole table for one entry that starts past the image's end (an image cut short, one
// damaged entry), and the partitions that are there should still be found.
#pragma once

#include <cstdint>
#include <vector>

#include "core/file_services.h"

namespace vantrelo {

struct PartitionEntry {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The entries that start inside the source, in table order; none when it has no table.
// Extended partitions are not followed.
std::vector<PartitionEntry> ReadPartitionEntries(FileHandle source);

}  // namespace vantrelo
