/*
 * Prints a line between tabs for each hit of a dry run, and passes a search's events on to a list
 * of reports. The fan-out calls the reports in the order they were added and does not own them, so
 * they must outlive it.
 */
#include "cli/dry_run_listing.h"

#include <filesystem>

#include "cli/terminal_text.h"

namespace vantrelo {

// A hit without a file has its reason in the place of the name.
void DryRunListing::OnHit(const HitRecord& hit) {
    if (!hit.written) {
        // A line for every hit that is no file: no path to take apart.
        std::fprintf(output_, "%llu\t%s\t%lld\t(no file: %s)\n",
                     static_cast<unsigned long long>(hit.offset),
                     TerminalSafe(hit.extension).c_str(), static_cast<long long>(hit.sizing.size),
                     NoFileReasonText(hit.sizing.reason));
        return;
    }
    const std::string name = std::filesystem::path(PathBytes(hit.outputPath)).filename().string();
    std::fprintf(output_, "%llu\t%s\t%lld\t%s\n", static_cast<unsigned long long>(hit.offset),
                 TerminalSafe(hit.extension).c_str(), static_cast<long long>(hit.sizing.size),
                 TerminalSafe(name).c_str());
}

void ReportFanOut::Begin(const SearchDescription& search) {
    for (SearchReport* report : reports_) report->Begin(search);
}

void ReportFanOut::OnHit(const HitRecord& hit) {
    for (SearchReport* report : reports_) report->OnHit(hit);
}

// One report that wants bytes is enough; OnBytes then asks each again and passes over the others.
bool ReportFanOut::WantsBytes() const {
    for (const SearchReport* report : reports_) {
        if (report->WantsBytes()) return true;
    }
    return false;
}

void ReportFanOut::OnBytes(const std::uint8_t* data, std::size_t count) {
    for (SearchReport* report : reports_) {
        if (report->WantsBytes()) report->OnBytes(data, count);
    }
}

// Each report is ended even after one has failed. why keeps the first failure's text, if the
// caller passed it empty.
bool ReportFanOut::End(const SearchResult& result, double elapsedSeconds, std::string& why) {
    bool all = true;
    for (SearchReport* report : reports_) {
        std::string failure;
        if (!report->End(result, elapsedSeconds, failure)) {
            all = false;
            if (why.empty()) why = failure;
        }
    }
    return all;
}

}  // namespace vantrelo
