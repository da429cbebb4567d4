// The written files as DFXML, the report format forensic tools read: a fileobject per file
// with its byte run in the source and its SHA-256, hashed from the bytes as they are copied.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/search_report.h"

namespace vantrelo {

class DfxmlReport : public SearchReport {
  public:
    // The document is written to output (opened and closed by the caller) at the end.
    explicit DfxmlReport(std::FILE* output);
    ~DfxmlReport() override;

    void Begin(const SearchDescription& search) override;
    void OnHit(const HitRecord& hit) override;
    bool WantsBytes() const override { return true; }
    void OnBytes(const std::uint8_t* data, std::size_t count) override;
    bool End(const SearchResult& result, double elapsedSeconds, std::string& why) override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The SHA-256 of data as 64 lower-case hex digits, for the benchmarks and tests.
std::string Sha256Hex(const std::uint8_t* data, std::size_t count);

}  // namespace vantrelo
