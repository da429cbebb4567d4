/*
 * Walks a JPEG's markers in order from byte 2, letting TakeSegment build up the layout that later
 * scans are decoded with. Each scan header hands control to a ScanDecoder, and the position where
 * its data ends is where the marker walk resumes. Reading stops at an end marker that follows a
 * scan, at the first fault, which is recorded with its place, or quietly when the picture cannot
 * be decoded here.
 */
#include "probes/jpeg_reading.h"

#include <cstring>

namespace vantrelo::jpeg {
namespace {

bool IsFrameMarker(std::uint8_t code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Segments with a length that may stand before or between scans.
bool IsSegmentMarker(std::uint8_t code) {
    // C8 and D0 to D9 are refused, so an end marker met before any scan becomes a BadSegment
    // fault.
    return IsFrameMarker(code) || code == 0xC4 || code == 0xCC || (code >= 0xDA && code <= 0xDF) ||
           code >= 0xE0;
}

// The identifiers that begin the application segments of real writers.
bool IsWritersSegment(WalkReader& reader, std::uint8_t code, std::uint64_t at, std::uint32_t length) {
    static const struct {
        std::uint8_t code;
        const char* identifier;
        // Given explicitly because the identifiers contain zero bytes; the longest, 29, must fit
        // the 32-byte buffer below.
        std::size_t length;
    } kKnown[] = {
        {0xE0, "JFIF\0", 5}, {0xE0, "JFXX\0", 5}, {0xE1, "Exif\0\0", 6},
        {0xE1, "http://ns.adobe.com/xap/1.0/\0", 29}, {0xE2, "ICC_PROFILE\0", 12},
        {0xE2, "MPF\0", 4}, {0xEC, "Ducky", 5}, {0xED, "Photoshop 3.0\0", 14}, {0xEE, "Adobe", 5},
    };
    char identifier[32];
    for (const auto& known : kKnown) {
        // The segment's length counts its own two bytes, so a five-byte identifier needs a length
        // of at least 7.
        if (known.code != code || length < 2 + known.length) continue;
        if (!reader.Read(at + 2, identifier, known.length)) return false;
        if (std::memcmp(identifier, known.identifier, known.length) == 0) return true;
    }
    return false;
}

bool Checkpoint(void* context, const McuState& before, const McuSummary&) {
    auto& checkpoints = *static_cast<std::vector<McuState>*>(context);
    if (before.mcu % JpegReading::kCheckpointMcus == 0) checkpoints.push_back(before);
    return true;
}

}  // namespace

void ReadFromStart(WalkReader& reader, std::uint64_t end, JpegReading& reading) {
    reading = JpegReading{};
    FirstFault& fault = reading.fault;
    auto failAt = [&](Fault why, std::uint64_t at, std::uint64_t nextMarker = 0) {
        fault.fault = why;
        fault.at = at;
        // Left equal to at unless the segment's end is known; LookForSecondPiece takes a larger
        // value to mean that the fields failed.
        fault.nextMarker = nextMarker == 0 ? at : nextMarker;
    };
    std::uint64_t at = 2;
    bool sawScan = false;
    for (;;) {
        std::uint8_t byte = 0;
        if (!reader.Byte(at, byte) || at >= end || byte != 0xFF) return failAt(Fault::BadSegment, at);
        std::uint8_t code = 0;
        std::uint64_t codeAt = at + 1;
        // Repeated FFs are padding: for FF FF FF DB at 100, at stays 100 and codeAt stops at 103.
        for (int fill = 0;; ++fill, ++codeAt) {
            if (fill == 1024 || codeAt >= end || !reader.Byte(codeAt, code)) return failAt(Fault::BadSegment, at);
            if (code != 0xFF) break;
        }
        if (code == 0xD9 && sawScan) {
            reading.endOfImage = true;
            return;
        }
        // A restart marker after a scan's last MCU, as some writers put one, and TEM.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7 && sawScan)) {
            at = codeAt + 1;
            continue;
        }
        std::uint32_t length = 0;
        if (!IsSegmentMarker(code) || !reader.U16Be(codeAt + 1, length) || length < 2 ||
            codeAt + 1 + length > end) {
            return failAt(Fault::BadSegment, at);
        }
        const std::uint64_t next = codeAt + 1 + length;
        Scan scan;
        if (!TakeSegment(reader, code, codeAt + 1, length, reading.layout, scan)) {
            return failAt(Fault::BadSegment, at, next);
        }
        // Set only once the segment has held, so a later fault still points at the last good one.
        fault.segment = at;
        if (code >= 0xE0 && !reading.sawWritersSegment) {
            reading.sawWritersSegment = IsWritersSegment(reader, code, codeAt + 1, length);
        }
        if (IsFrameMarker(code)) {
            reading.sawFrame = true;
            reading.decodable = reading.layout.frame.Decodable();
            // Leaves with neither a fault nor endOfImage set; callers must look at decodable.
            if (!reading.decodable) return;
            if (reading.layout.frame.Progressive() && !reading.history.Reset(reading.layout.frame)) {
                reading.decodable = false;
                return;
            }
        }
        if (code != 0xDA) {
            at = next;
            continue;
        }
        if (!reading.decodable) return;
        scan.header = at;
        scan.dataStart = next;
        // Stored before decoding, so a scan that faults is the last entry and its index is size
        // minus one.
        reading.scans.push_back(scan);
        sawScan = true;
        CoefficientHistory* history = reading.history.Ready() ? &reading.history : nullptr;
        if (history != nullptr) history->StartScan();
        ScanDecoder decoder(reader, reading.layout, reading.scans.back(), end, history);
        McuState state = decoder.Start();
        // Cleared for each scan, so the states left at a fault belong to the faulty scan alone.
        reading.checkpoints.clear();
        const ScanOutcome outcome =
            decoder.Decode(state, ~std::uint32_t{0}, Checkpoint, &reading.checkpoints, next);
        // Keeps the earliest block of zeros; later scans do not replace it.
        if (fault.zeroBlock == ~std::uint64_t{0}) fault.zeroBlock = outcome.zeroBlock;
        if (!outcome.ended) {
            fault.scan = static_cast<int>(reading.scans.size() - 1);
            fault.lastRestart = outcome.lastRestart;
            return failAt(outcome.fault == Fault::None ? Fault::EarlyMarker : outcome.fault, outcome.at);
        }
        // Reached only by scans that ended.
        if (history != nullptr) history->EndScan();
        at = outcome.at;
    }
}

}  // namespace vantrelo::jpeg
