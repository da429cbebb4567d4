/*
 * Lays windows over the stretches of a source and translates between window numbers and offsets.
 * StretchesToSearch makes the sorted, separate, non-empty stretches that the constructor relies
 * on; the constructor turns them into running totals, and the lookups then run binary searches
 * over these or over the stretches. Numbering runs on from one stretch to the next, but no window
 * spans two.
 */
#include "engine/window_plan.h"

#include <algorithm>

#include "core/scan_window.h"

namespace vantrelo {

WindowPlan::WindowPlan(std::uint64_t sourceSize, std::vector<ByteRange> stretches)
    : sourceSize_(sourceSize), stretches_(std::move(stretches)) {
    firstWindow_.reserve(stretches_.size() + 1);
    bytesBefore_.reserve(stretches_.size() + 1);
    std::uint64_t windows = 0;
    std::uint64_t bytes = 0;
    for (const ByteRange& stretch : stretches_) {
        firstWindow_.push_back(windows);
        bytesBefore_.push_back(bytes);
        // Rounded up, so a stretch's remainder gets a short window of its own: if windows held 100
        // bytes, 250 bytes would take three.
        windows += (stretch.length + kWindowSize - 1) / kWindowSize;
        bytes += stretch.length;
    }
    firstWindow_.push_back(windows);
    bytesBefore_.push_back(bytes);
}

PlannedWindow WindowPlan::WindowAt(std::uint64_t index) const {
    // The last stretch whose first window is at or before index.
    const auto after = std::upper_bound(firstWindow_.begin(), firstWindow_.end() - 1, index);
    // With stretches of 3 and 2 windows, firstWindow_ is 0, 3, 5: index 2 gives stretch 0 and
    // index 3 gives stretch 1. The closing total is kept out of the search, so s always names a
    // real stretch.
    const auto s = static_cast<std::size_t>(after - firstWindow_.begin()) - 1;
    const ByteRange& stretch = stretches_[s];
    PlannedWindow window;
    const std::uint64_t into = (index - firstWindow_[s]) * kWindowSize;
    window.start = stretch.offset + into;
    window.length =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindowSize, stretch.length - into));
    window.bytesBefore = bytesBefore_[s] + into;
    return window;
}

bool WindowPlan::WindowOf(std::uint64_t offset, std::uint64_t& index) const {
    const auto after = std::upper_bound(
        stretches_.begin(), stretches_.end(), offset,
        [](std::uint64_t value, const ByteRange& range) { return value < range.offset; });
    // The first test must come first: with no stretch at or before offset, there is nothing for
    // std::prev to step back to. index is left untouched on failure.
    if (after == stretches_.begin() || offset >= std::prev(after)->End()) return false;
    const auto s = static_cast<std::size_t>(after - stretches_.begin()) - 1;
    index = firstWindow_[s] + (offset - stretches_[s].offset) / kWindowSize;
    return true;
}

bool WindowPlan::Holds(std::uint64_t offset) const {
    const auto after = std::upper_bound(
        stretches_.begin(), stretches_.end(), offset,
        [](std::uint64_t value, const ByteRange& range) { return value < range.offset; });
    return after != stretches_.begin() && offset < std::prev(after)->End();
}

std::vector<ByteRange> StretchesToSearch(std::uint64_t sourceSize, std::uint64_t offset,
                                         std::uint64_t length, const std::vector<ByteRange>* only) {
    const std::uint64_t begin = std::min(offset, sourceSize);
    // Length is limited to what is left before it is added, so even UINT64_MAX cannot overflow:
    // offset 900 in a source of 1000 gives 900 to 1000.
    const std::uint64_t end = begin + std::min(length, sourceSize - begin);
    std::vector<ByteRange> stretches;
    if (only == nullptr) {
        if (end > begin) stretches.push_back({begin, end - begin});
        return stretches;
    }
    // Sorted as a copy, so the caller's ranges may come in any order and keep it.
    std::vector<ByteRange> sorted = *only;
    std::sort(sorted.begin(), sorted.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    for (const ByteRange& range : sorted) {
        // A range whose end would pass the last offset ends there.
        const std::uint64_t rangeEnd =
            range.length > UINT64_MAX - range.offset ? UINT64_MAX : range.End();
        const std::uint64_t from = std::max(range.offset, begin);
        const std::uint64_t to = std::min(rangeEnd, end);
        // Drops empty ranges and those wholly outside the part searched.
        if (from >= to) continue;
        // Touching ranges merge as well as overlapping ones, so no window ends short at a seam.
        if (!stretches.empty() && from <= stretches.back().End()) {
            // The larger end wins, as a range may lie inside the one before: 0 to 100 followed by
            // 20 to 30 stays 0 to 100.
            const std::uint64_t last = std::max(stretches.back().End(), to);
            stretches.back().length = last - stretches.back().offset;
        } else {
            stretches.push_back({from, to - from});
        }
    }
    return stretches;
}

}  // namespace vantrelo
