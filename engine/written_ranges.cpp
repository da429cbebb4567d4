/*
 * Merges ranges on entry so they stay disjoint, which lets a lookup check just the last range
 * starting at or before the offset.
 */
#include "engine/written_ranges.h"

#include <iterator>

namespace vantrelo {

void WrittenRanges::Add(std::uint64_t start, std::uint64_t end) {
    if (start >= end) return;
    auto next = ranges_.upper_bound(start);
    if (next != ranges_.begin()) {
        auto before = std::prev(next);
        // Touching is enough: 10 to 20 plus 20 to 30 becomes 10 to 30.
        if (before->second >= start) {
            if (before->second >= end) return;
            start = before->first;
            next = ranges_.erase(before);
        }
    }
    while (next != ranges_.end() && next->first <= end) {
        if (next->second > end) end = next->second;
        next = ranges_.erase(next);
    }
    ranges_.emplace(start, end);
}

bool WrittenRanges::Contains(std::uint64_t offset) const {
    auto next = ranges_.upper_bound(offset);
    // Ends are exclusive: 10 to 20 does not contain 20.
    return next != ranges_.begin() && std::prev(next)->second > offset;
}

}  // namespace vantrelo
