// The report as JSON Lines: a line for the search, one per hit in the order handled, and
// one for the outcome, each flushed as it is written, so that a program killed part-way
// leaves every line up to its last hit. The schema is in the README.
#pragma once

#include <cstdio>
#include <string>

#include "cli/search_report.h"

namespace vantrelo {

class JsonReport : public SearchReport {
  public:
    // Writes to output, which the caller opened and closes.
    explicit JsonReport(std::FILE* output) : output_(output) {}

    void Begin(const SearchDescription& search) override;
    void OnHit(const HitRecord& hit, const std::string& sha256) override;
    bool WantsSha256() const override { return true; }
    void OnDecoded(const DecodedRecord& decoded) override;
    bool End(const SearchEnd& end, std::string& why) override;

  private:
    std::FILE* output_;
    SearchDescription search_;
    std::string line_;  // one hit's line, its storage kept from hit to hit
};

}  // namespace vantrelo
