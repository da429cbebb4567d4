// Where a search's windows lie: over each stretch of the source it searches, from the
// stretch's start, one after the other up to its end. A search of the whole source (or of
// --offset/--length) has one stretch; a search of a disk's free space has one per run of
// free blocks, and reads nothing between them.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/format_table.h"
#include "core/read_errors.h"

namespace vantrelo {

struct PlannedWindow {
    std::uint64_t start = 0;
    std::uint32_t length = 0;
    // The bytes of the stretches before this window: how far the search has come.
    std::uint64_t bytesBefore = 0;
};

class WindowPlan {
  public:
    WindowPlan() = default;
    // stretches: in offset order, apart from each other, none empty, none past sourceSize.
    WindowPlan(std::uint64_t sourceSize, std::vector<ByteRange> stretches);

    std::uint64_t SourceSize() const { return sourceSize_; }
    std::uint64_t WindowCount() const { return firstWindow_.empty() ? 0 : firstWindow_.back(); }
    // The bytes of every stretch together.
    std::uint64_t Bytes() const { return bytesBefore_.empty() ? 0 : bytesBefore_.back(); }
    const std::vector<ByteRange>& Stretches() const { return stretches_; }
    // Window index, index below WindowCount().
    PlannedWindow WindowAt(std::uint64_t index) const;
    // Whether offset lies in a stretch.
    bool Holds(std::uint64_t offset) const;
    // The index of the window that holds offset; false where no stretch holds it.
    bool WindowOf(std::uint64_t offset, std::uint64_t& index) const;
    // Where the first window starts (0 for a plan of nothing).
    std::uint64_t Start() const { return stretches_.empty() ? 0 : stretches_.front().offset; }
    // Every window is searched, a stretch's short last one against the source's bytes past
    // it, except a last window of the source itself shorter than a signature.
    bool IsSearched(std::uint64_t start, std::uint32_t length) const {
        return length >= static_cast<std::uint32_t>(kSignatureLength) ||
               start + length < sourceSize_;
    }

  private:
    std::uint64_t sourceSize_ = 0;
    std::vector<ByteRange> stretches_;
    // Per stretch, the windows and the bytes of the stretches before it; one more entry at
    // the end holds the totals.
    std::vector<std::uint64_t> firstWindow_;
    std::vector<std::uint64_t> bytesBefore_;
};

// The stretches a search covers: the parts of only (all of the source when null) that lie in
// [offset, offset + length) and in the source, merged where they touch, in offset order.
std::vector<ByteRange> StretchesToSearch(std::uint64_t sourceSize, std::uint64_t offset,
                                         std::uint64_t length, const std::vector<ByteRange>* only);

}  // namespace vantrelo
