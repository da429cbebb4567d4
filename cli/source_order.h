// Lines a report holds until the search is done with the source before them, then writes in
// the order of the source: one window's hits come kind by kind, and a hit whose signature
// lies into its file may start in the window before the one it was found in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrelo {

class SourceOrderedLines {
  public:
    void Add(std::uint64_t offset, std::string line) {
        lines_.emplace_back(offset, std::move(line));
    }

    // Hands each line held for an offset before done to write, by offset (lines of one
    // offset in the order they came), and forgets them.
    template <typename Write>
    void WriteBefore(std::uint64_t done, Write write) {
        const auto before = [done](const Line& line) { return line.first < done; };
        const auto end = std::stable_partition(lines_.begin(), lines_.end(), before);
        std::stable_sort(lines_.begin(), end,
                         [](const Line& a, const Line& b) { return a.first < b.first; });
        for (auto line = lines_.begin(); line != end; ++line) write(line->second);
        lines_.erase(lines_.begin(), end);
    }

  private:
    using Line = std::pair<std::uint64_t, std::string>;
    std::vector<Line> lines_;
};

}  // namespace vantrelo
