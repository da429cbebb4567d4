// The files a search wrote as DFXML, the report format forensic tools read: the source
// with its size, one fileobject per written file with its byte run in the source and its
// SHA-256 (taken as the bytes were copied), in the order of the source; the file a failed
// write left partial; how many hits of each kind gave no file, and why; and how the search
// ended. The document is written as the search is done with each window of the source, and
// closed when the search ends, also after a stop or a failure.
#pragma once

#include <cstdio>
#include <string>

#include "cli/refused_counts.h"
#include "cli/search_report.h"
#include "cli/source_order.h"

namespace vantrelo {

// The namespace of the elements DFXML has none for (how the search ended, the marking of
// percent-escaped texts).
inline constexpr const char* kDfxmlExtensionNamespace = "urn:x-vantrelo:dfxml:1";

class DfxmlReport : public SearchReport {
  public:
    // Writes to output, which the caller opened and closes.
    explicit DfxmlReport(std::FILE* output) : output_(output) {}

    void Begin(const SearchDescription& search) override;
    void OnHit(const HitRecord& hit, const std::string& sha256) override;
    void OnSourceDoneTo(std::uint64_t offset) override;
    bool WantsSha256() const override { return true; }
    // It lists files only: the hits a walk refuses come as counts.
    bool WantsEachRefusedHit() const override { return false; }
    void OnRefusedHits(const RefusedHits& refused) override { refused_.Add(refused); }
    bool End(const SearchEnd& end, std::string& why) override;

  private:
    std::FILE* output_;
    SourceOrderedLines files_;
    RefusedCounts refused_;
    // The source's file systems, when any was found: each file says where it lay.
    const DiskLayout* layout_ = nullptr;
};

}  // namespace vantrelo
