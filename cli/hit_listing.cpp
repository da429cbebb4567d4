#include "cli/hit_listing.h"

#include "cli/terminal_text.h"
#include "probes/jpeg_decode.h"

namespace vantrelo {

void HitListing::OnHit(const HitRecord& hit, const std::string& /*sha256*/) {
    if (hits_ == Hits::Written && !hit.written) return;
    if (hit.sizing.reason == NoFileReason::StructureDoesNotHold) return;
    std::string what = hit.written
                           ? FileNameOf(PathBytes(hit.outputPath))
                           : std::string("(no file: ") + NoFileReasonText(hit.sizing.reason) + ")";
    if (beforeLine_) beforeLine_();
    // A file cut short by a stop is listed with the bytes it holds.
    const long long size = hit.written ? static_cast<long long>(hit.bytesWritten)
                                       : static_cast<long long>(hit.sizing.size);
    std::fprintf(output_, "%llu\t%s\t%lld\t%s", static_cast<unsigned long long>(hit.offset),
                 TerminalSafe(hit.extension).c_str(), size, TerminalSafe(what).c_str());
    // A file in two pieces: each one's offset and length in the source.
    if (hit.sizing.joinAt > 0) {
        std::fprintf(output_, "\tpieces %llu+%llu %llu+%llu",
                     static_cast<unsigned long long>(hit.offset),
                     static_cast<unsigned long long>(hit.sizing.FirstPieceLength()),
                     static_cast<unsigned long long>(hit.offset + hit.sizing.resumeAt),
                     static_cast<unsigned long long>(hit.sizing.SecondPieceLength()));
    }
    // A file whose data does not decode: the decoder's first complaint, and where.
    if (hit.written && hit.sizing.decoding.verdict == DecodeCheck::Verdict::Faulty) {
        std::fprintf(output_, "\tdoes not decode: %s (byte %llu)",
                     TerminalSafe(DecodeComplaintText(hit.sizing.decoding)).c_str(),
                     static_cast<unsigned long long>(hit.sizing.decoding.complaintAt));
    }
    std::fputc('\n', output_);
    if (hits_ == Hits::Written) std::fflush(output_);
}

}  // namespace vantrelo
