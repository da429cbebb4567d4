// What a dry run prints when no report is asked for: a line per hit with its offset, kind,
// size and the name it would get (or why it would give no file).
#pragma once

#include <cstdio>

#include "cli/search_report.h"

namespace vantrelo {

class DryRunListing : public SearchReport {
  public:
    explicit DryRunListing(std::FILE* output) : output_(output) {}
    void Begin(const SearchDescription&) override {}
    void OnHit(const HitRecord& hit) override;
    bool End(const SearchResult&, double, std::string&) override { return true; }

  private:
    std::FILE* output_;
};

// Hands everything on to each report of a list, so one search feeds them all.
class ReportFanOut : public SearchReport {
  public:
    void Add(SearchReport* report) { reports_.push_back(report); }
    bool Empty() const { return reports_.empty(); }
    void Begin(const SearchDescription& search) override;
    void OnHit(const HitRecord& hit) override;
    bool WantsBytes() const override;
    void OnBytes(const std::uint8_t* data, std::size_t count) override;
    bool End(const SearchResult& result, double elapsedSeconds, std::string& why) override;

  private:
    std::vector<SearchReport*> reports_;
};

}  // namespace vantrelo
