// The hits that gave no file, counted by kind and reason, for the line the reports end
// with: a search of real data meets millions of signatures that are no file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/search_observer.h"

namespace vantrelo {

class RefusedCounts {
  public:
    // Counts hit when it gave no file.
    void Count(const HitRecord& hit) {
        if (!hit.written) ++counts_[{hit.extension, hit.sizing.reason}];
    }
    // Hits the search counted rather than told one by one.
    void Add(const RefusedHits& refused) {
        counts_[{refused.extension, refused.reason}] += refused.count;
    }
    // By kind (its lower-cased extension), then by reason.
    const std::map<std::pair<std::string, NoFileReason>, std::uint64_t>& ByKindAndReason() const {
        return counts_;
    }

  private:
    std::map<std::pair<std::string, NoFileReason>, std::uint64_t> counts_;
};

}  // namespace vantrelo
