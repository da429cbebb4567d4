// The members of a ZIP file (or of a format built on it), as its local entries lay them one
// after the other: for a search inside the members' decoded data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "probes/walk_reader.h"

namespace vantrelo {

struct ZipMember {
    std::string name;          // as the entry writes it
    std::uint32_t method = 0;  // 0 stored, 8 deflated, ...
    bool encrypted = false;
    // Where its data lies, from the archive's first byte: from data up to end (its data
    // descriptor, when it has one, included).
    std::uint64_t data = 0;
    std::uint64_t end = 0;
};

// The local entries from the reader's hit on, in order; false when they do not hold (the
// archive's walk would refuse them too).
bool ListZipMembers(WalkReader& reader, std::vector<ZipMember>& members);

}  // namespace vantrelo
