// The byte ranges of a source that could not be read (a failing disk's bad sectors). They
// are read as zeros; this log keeps them so that a search can say which bytes those were.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrelo {

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t End() const { return offset + length; }
    bool operator==(const ByteRange&) const = default;
};

class ReadErrorLog {
  public:
    // Adds a range; ranges that touch or overlap are kept as one, in offset order. The
    // same bytes failing again (a window, then the copy of a hit) are counted once.
    void Add(std::uint64_t offset, std::uint64_t length) {
        if (length == 0) return;
        ByteRange added{offset, length};
        std::vector<ByteRange> merged;
        merged.reserve(ranges_.size() + 1);
        bool placed = false;
        for (const ByteRange& range : ranges_) {
            if (range.End() < added.offset) {
                merged.push_back(range);
            } else if (added.End() < range.offset) {
                if (!placed) merged.push_back(added);
                placed = true;
                merged.push_back(range);
            } else {
                std::uint64_t begin = range.offset < added.offset ? range.offset : added.offset;
                std::uint64_t end = range.End() > added.End() ? range.End() : added.End();
                added = ByteRange{begin, end - begin};
            }
        }
        if (!placed) merged.push_back(added);
        ranges_ = std::move(merged);
    }

    // True when any byte of [offset, offset + length) could not be read.
    bool Overlaps(std::uint64_t offset, std::uint64_t length) const {
        for (const ByteRange& range : ranges_) {
            if (range.offset < offset + length && offset < range.End()) return true;
        }
        return false;
    }

    const std::vector<ByteRange>& Ranges() const { return ranges_; }

  private:
    std::vector<ByteRange> ranges_;
};

}  // namespace vantrelo
