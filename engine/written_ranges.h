// The parts of the source that a search has already written out as files of one extension,
// so that a kind whose signature matches inside its own files (every MPEG frame) can pass
// over hits that lie in a file already written.
#pragma once

#include <cstdint>
#include <map>

namespace vantrelo {

class WrittenRanges {
  public:
    // Adds [start, end); overlapping and touching ranges merge.
    void Add(std::uint64_t start, std::uint64_t end);
    // True when offset lies inside a range added.
    bool Contains(std::uint64_t offset) const;

  private:
    std::map<std::uint64_t, std::uint64_t> ranges_;  // start -> end, disjoint
};

}  // namespace vantrelo
