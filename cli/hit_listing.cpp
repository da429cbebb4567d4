#include "cli/hit_listing.h"

#include "cli/terminal_text.h"
#include "probes/jpeg_decode.h"

namespace vantrelo {

void HitListing::OnHit(const HitRecord& hit, const std::string& /*sha256*/) {
    if (hits_ == Hits::Written && !hit.written) return;
    if (hit.sizing.reason == NoFileReason::StructureDoesNotHold) return;
    std::string what = hit.written
                           ? PathBytes(hit.outputName != nullptr ? hit.outputName : hit.outputPath)
                           : std::string("(no file: ") + NoFileReasonText(hit.sizing.reason) + ")";
    // A file cut short by a stop is listed with the bytes it holds.
    const long long size = hit.written ? static_cast<long long>(hit.bytesWritten)
                                       : static_cast<long long>(hit.sizing.size);
    // A hit in decoded data is listed by its place: each level's file, then its offset there.
    const std::string offset = hit.inside != nullptr && !hit.inside->empty()
                                   ? PlaceText(*hit.inside, hit.offset)
                                   : std::to_string(hit.offset);
    std::string line = TerminalSafe(offset) + "\t" + TerminalSafe(hit.extension) + "\t" +
                       std::to_string(size) + "\t" + TerminalSafe(what);
    // A file in two pieces: each one's offset and length in the source.
    if (hit.sizing.joinAt > 0) {
        line += "\tpieces " + std::to_string(hit.offset) + "+" +
                std::to_string(hit.sizing.FirstPieceLength()) + " " +
                std::to_string(hit.offset + hit.sizing.resumeAt) + "+" +
                std::to_string(hit.sizing.SecondPieceLength());
    }
    // A file whose data does not decode: the decoder's first complaint, and where.
    if (hit.written && hit.sizing.decoding.verdict == DecodeCheck::Verdict::Faulty) {
        line += "\tdoes not decode: " + TerminalSafe(DecodeComplaintText(hit.sizing.decoding)) + " (byte " +
                std::to_string(hit.sizing.decoding.complaintAt) + ")";
    }
    if (hits_ == Hits::Written) return Print(line);
    lines_.Add(SourceOffset(hit), std::move(line));
}

void HitListing::OnSourceDoneTo(std::uint64_t offset) {
    lines_.WriteBefore(offset, [this](const std::string& line) { Print(line); });
}

void HitListing::Print(const std::string& line) {
    if (beforeLine_) beforeLine_();
    std::fputs(line.c_str(), output_);
    std::fputc('\n', output_);
    if (hits_ == Hits::Written) std::fflush(output_);
}

}  // namespace vantrelo
