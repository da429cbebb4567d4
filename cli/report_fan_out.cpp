#include "cli/report_fan_out.h"

namespace vantrelo {

void ReportFanOut::Begin(const SearchDescription& search) {
    for (SearchReport* report : reports_) report->Begin(search);
}

bool ReportFanOut::WantsBytes() const {
    for (const SearchReport* report : reports_) {
        if (report->WantsSha256()) return true;
    }
    return false;
}

bool ReportFanOut::WantsEachRefusedHit() const {
    for (const SearchReport* report : reports_) {
        if (report->WantsEachRefusedHit()) return true;
    }
    return false;
}

bool ReportFanOut::WantsFacts() const {
    for (const SearchReport* report : reports_) {
        if (report->WantsFacts()) return true;
    }
    return false;
}

void ReportFanOut::OnRefusedHits(const RefusedHits& refused) {
    for (SearchReport* report : reports_) {
        if (!report->WantsEachRefusedHit()) report->OnRefusedHits(refused);
    }
}

void ReportFanOut::OnBytes(const std::uint8_t* data, std::size_t count) {
    hash_.Update(data, count);
}

void ReportFanOut::OnHit(const HitRecord& hit) {
    // The bytes came before the hit they belong to; a hit that wrote nothing had none.
    std::string sha256;
    // The digest counts only if it covers the whole file: 4096 bytes hashed against 8192 written
    // gives an empty string.
    if (hit.written && hash_.Count() == hit.bytesWritten && hit.bytesWritten > 0) {
        sha256 = hash_.HexDigest();
    } else if (hash_.Count() > 0) {
        // Called for its reset; otherwise these bytes would run into the next file's digest.
        hash_.HexDigest();
    }
    for (SearchReport* report : reports_) report->OnHit(hit, sha256);
}

void ReportFanOut::OnDecoded(const DecodedRecord& decoded) {
    for (SearchReport* report : reports_) report->OnDecoded(decoded);
}

void ReportFanOut::OnSourceDoneTo(std::uint64_t offset) {
    for (SearchReport* report : reports_) report->OnSourceDoneTo(offset);
}

bool ReportFanOut::End(const SearchEnd& end, std::string& why) {
    bool all = true;
    for (SearchReport* report : reports_) {
        std::string failure;
        if (!report->End(end, failure)) {
            all = false;
            if (why.empty()) why = failure;
        }
    }
    return all;
}

}  // namespace vantrelo
