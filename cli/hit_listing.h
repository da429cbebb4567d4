// What the command line prints as a search goes, one line per hit: offset, kind, size and
// name. A dry run lists every hit that would give a file, and those its kind's rule gives no
// file (with why), but not the hits its format's walk refuses: in binary data those are
// millions, and the report counts them. It lists them in the order of the source, as the
// report does; --verbose lists each file at once as it is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/search_report.h"
#include "cli/source_order.h"

namespace vantrelo {

class HitListing : public SearchReport {
  public:
    enum class Hits { All, Written };
    // beforeLine, when given, runs before each line (to clear a progress line).
    HitListing(std::FILE* output, Hits hits, std::function<void()> beforeLine = {})
        : output_(output), hits_(hits), beforeLine_(std::move(beforeLine)) {}
    void Begin(const SearchDescription&) override {}
    void OnHit(const HitRecord& hit, const std::string& sha256) override;
    bool WantsEachRefusedHit() const override { return false; }
    void OnSourceDoneTo(std::uint64_t offset) override;
    bool End(const SearchEnd&, std::string&) override {
        OnSourceDoneTo(UINT64_MAX);
        return true;
    }

  private:
    void Print(const std::string& line);

    std::FILE* output_;
    Hits hits_;
    std::function<void()> beforeLine_;
    SourceOrderedLines lines_;
};

}  // namespace vantrelo
