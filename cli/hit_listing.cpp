#include "cli/hit_listing.h"

#include "cli/terminal_text.h"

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
    // A hit in decoded data is listed by its place: each level's file, then its offset there.
    const std::string offset = hit.inside != nullptr && !hit.inside->empty()
                                   ? PlaceText(*hit.inside, hit.offset)
                                   : std::to_string(hit.offset);
    std::fprintf(output_, "%s\t%s\t%lld\t%s", TerminalSafe(offset).c_str(),
                 TerminalSafe(hit.extension).c_str(), size, TerminalSafe(what).c_str());
    // A file in two pieces: each one's offset and length in the source.
    if (hit.sizing.joinAt > 0) {
        std::fprintf(output_, "\tpieces %llu+%llu %llu+%llu",
                     static_cast<unsigned long long>(hit.offset),
                     static_cast<unsigned long long>(hit.sizing.FirstPieceLength()),
                     static_cast<unsigned long long>(hit.offset + hit.sizing.resumeAt),
                     static_cast<unsigned long long>(hit.sizing.SecondPieceLength()));
    }
    std::fputc('\n', output_);
    if (hits_ == Hits::Written) std::fflush(output_);
}

}  // namespace vantrelo
