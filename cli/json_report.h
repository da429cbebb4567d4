// The report as JSON Lines: a line for the search; one for each file written (and, when
// asked, for each hit that gave none), in the order of the source; a line per kind and
// reason counting the hits that gave no file; one for the outcome. Lines are written as the
// search is done with each window of the source, so that a program killed part-way leaves
// every line up to the window before. Every line of a type has the same keys in the same
// order. The schema is in the README and vantrelo-cli(1).
#pragma once

#include <cstdio>
#include <string>

#include "cli/refused_counts.h"
#include "cli/search_report.h"
#include "cli/source_order.h"

namespace vantrelo {

class JsonReport : public SearchReport {
  public:
    // Writes to output, which the caller opened and closes; listRefused: a line for every
    // hit that gave no file too (--report-refused).
    JsonReport(std::FILE* output, bool listRefused) : output_(output), listRefused_(listRefused) {}

    void Begin(const SearchDescription& search) override;
    void OnHit(const HitRecord& hit, const std::string& sha256) override;
    void OnSourceDoneTo(std::uint64_t offset) override;
    bool WantsSha256() const override { return true; }
    // The hits a walk refuses come as counts unless each has a line.
    bool WantsEachRefusedHit() const override { return listRefused_; }
    void OnRefusedHits(const RefusedHits& refused) override { refused_.Add(refused); }
    bool WantsFacts() const override { return true; }
    void OnDecoded(const DecodedRecord& decoded) override;
    bool End(const SearchEnd& end, std::string& why) override;

  private:
    std::FILE* output_;
    bool listRefused_;
    SearchDescription search_;
    SourceOrderedLines lines_;
    RefusedCounts refused_;
};

}  // namespace vantrelo
