// The search's one observer: hands every hit on to each report, with the written file's
// SHA-256 when a report wants it, taken once from the bytes as they are copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/search_report.h"
#include "cli/sha256.h"
#include "engine/search_observer.h"

namespace vantrelo {

class ReportFanOut : public SearchObserver {
  public:
    void Add(SearchReport* report) { reports_.push_back(report); }
    bool Empty() const { return reports_.empty(); }

    void Begin(const SearchDescription& search);
    void OnHit(const HitRecord& hit) override;
    bool WantsBytes() const override;
    bool WantsFacts() const;
    void OnBytes(const std::uint8_t* data, std::size_t count) override;
    bool WantsEachRefusedHit() const override;
    void OnRefusedHits(const RefusedHits& refused) override;
    void OnDecoded(const DecodedRecord& decoded) override;
    void OnSourceDoneTo(std::uint64_t offset) override;
    // Ends every report; false, with the first report's why, when one could not be written.
    bool End(const SearchEnd& end, std::string& why);

    // The hash of the bytes copied since the last hit: after a failed write, those of the
    // file it left (the file may hold a few more, of the block that failed).
    Sha256& PendingHash() { return hash_; }

  private:
    std::vector<SearchReport*> reports_;
    Sha256 hash_;
};

}  // namespace vantrelo
