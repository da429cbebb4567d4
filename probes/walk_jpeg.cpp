// JPEG: marker segments from the SOI, each scan's entropy-coded data (its FF 00 stuffing and
// restart markers belong to it), every scan of a progressive file, to the EOI after the last
// scan. Segments are skipped by their length, so the SOI and EOI of an EXIF thumbnail inside
// APP1 do not end the outer file; pictures that a Multi-Picture segment places after the EOI
// belong to the file.
#include <algorithm>
#include <cstring>

#include "probes/jpeg_decode.h"
#include "probes/jpeg_rejoin.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

// Fill bytes before a marker; a real writer puts a few, an erased flash page is all FF.
constexpr int kMaxFillBytes = 1024;

bool IsFrameMarker(std::uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool IsRestartMarker(std::uint8_t m) {
    return m >= 0xD0 && m <= 0xD7;
}

// Segments that may stand between SOI and the first scan, or between scans.
bool IsTableOrMiscMarker(std::uint8_t m) {
    return m == 0xC4 || m == 0xCC || (m >= 0xDB && m <= 0xDF) || m >= 0xE0;
}

// Finds the marker that ends entropy-coded data starting at distance: the FF of the first
// FF xx whose xx is neither 00 (a stuffed FF), a restart marker nor another FF (fill).
// False when the source ends (or the search stops) first.
bool FindMarkerAfterScan(WalkReader& reader, std::uint64_t distance, std::uint64_t& marker) {
    std::uint8_t chunk[4096];
    for (;;) {
        if (distance >= reader.Available()) return false;
        const std::uint64_t left = reader.Available() - distance;
        const std::size_t count =
            left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
        if (!reader.Read(distance, chunk, count)) return false;
        std::size_t i = 0;
        while (i < count) {
            const void* found = std::memchr(chunk + i, 0xFF, count - i);
            if (found == nullptr) {
                i = count;
                break;
            }
            i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - chunk);
            if (i + 1 >= count) break;  // the byte after it is in the next chunk
            const std::uint8_t next = chunk[i + 1];
            if (next == 0x00 || IsRestartMarker(next)) {
                i += 2;
            } else if (next == 0xFF) {
                i += 1;
            } else {
                marker = distance + i;
                return true;
            }
        }
        if (i + 1 == count && count == left) return false;  // an FF that ends the source
        distance += i;
    }
}

// The further pictures a Multi-Picture (APP2 "MPF") segment points to: a camera stores them
// after the first picture's EOI, and the file ends with the last of them.
struct MultiPicture {
    static constexpr int kMaxPictures = 8;
    std::uint64_t starts[kMaxPictures] = {};
    int count = 0;
    std::uint64_t end = 0;
};

// Reads the MP entries of the segment whose TIFF header is at distance tiff and which ends at
// segmentEnd. Leaves pictures empty when the segment does not hold them.
void ReadMultiPicture(WalkReader& reader, std::uint64_t tiff, std::uint64_t segmentEnd,
                      MultiPicture& pictures) {
    std::uint8_t order[4];
    if (tiff + 8 > segmentEnd || !reader.Read(tiff, order, sizeof order)) return;
    const bool little = std::memcmp(order, "II*\0", 4) == 0;
    if (!little && std::memcmp(order, "MM\0*", 4) != 0) return;
    auto u16 = [&](std::uint64_t d, std::uint32_t& v) {
        return d + 2 <= segmentEnd && (little ? reader.U16Le(d, v) : reader.U16Be(d, v));
    };
    auto u32 = [&](std::uint64_t d, std::uint32_t& v) {
        return d + 4 <= segmentEnd && (little ? reader.U32Le(d, v) : reader.U32Be(d, v));
    };
    std::uint32_t ifd = 0;
    std::uint32_t tags = 0;
    if (!u32(tiff + 4, ifd) || !u16(tiff + ifd, tags) || tags > 64) return;
    for (std::uint32_t k = 0; k < tags; ++k) {
        const std::uint64_t entry = tiff + ifd + 2 + 12u * k;
        std::uint32_t tag = 0;
        std::uint32_t bytes = 0;
        std::uint32_t offset = 0;
        if (!u16(entry, tag) || !u32(entry + 4, bytes) || !u32(entry + 8, offset)) return;
        if (tag != 0xB002) continue;
        MultiPicture found;
        for (std::uint32_t i = 0; i < bytes / 16; ++i) {
            const std::uint64_t mp = tiff + offset + 16u * i;
            std::uint32_t size = 0;
            std::uint32_t start = 0;
            if (!u32(mp + 4, size) || !u32(mp + 8, start)) return;
            if (start == 0) continue;  // the first picture itself
            if (found.count == MultiPicture::kMaxPictures || size == 0) return;
            found.starts[found.count++] = tiff + start;
            found.end = std::max(found.end, tiff + start + size);
        }
        pictures = found;
        return;
    }
}

// The segments from the SOI to the EOI after the last scan.
WalkResult FollowSegments(WalkReader& reader) {
    std::uint8_t soi[2];
    if (!reader.Read(0, soi, 2)) return WalkDoesNotHold();
    if (soi[0] != 0xFF || soi[1] != 0xD8) return WalkDoesNotHold();

    std::uint64_t at = 2;  // an FF that should begin a marker
    bool sawFrame = false;
    bool sawScan = false;
    MultiPicture pictures;
    // Before the frame header nothing but segment lengths has been read: a walk that runs
    // out there is not believed, so that a stray SOI cannot claim the rest of the source.
    auto ranOut = [&] { return sawFrame ? reader.RanOut() : WalkDoesNotHold(); };
    for (;;) {
        std::uint8_t byte = 0;
        if (!reader.Byte(at, byte)) return ranOut();
        if (byte != 0xFF) return WalkDoesNotHold();
        std::uint8_t code = 0;
        if (!reader.Byte(at + 1, code)) return ranOut();
        for (int fill = 0; code == 0xFF; ++fill) {
            if (fill == kMaxFillBytes) return WalkDoesNotHold();
            ++at;
            if (!reader.Byte(at + 1, code)) return ranOut();
        }
        const std::uint64_t codeAt = at + 1;

        if (code == 0xD9) {  // EOI: the end, once a scan was seen
            if (!sawScan) return WalkDoesNotHold();
            const std::uint64_t end = codeAt + 1;
            // Further pictures count only where each begins with its own SOI after this EOI.
            bool further = pictures.count > 0;
            for (int i = 0; further && i < pictures.count; ++i) {
                std::uint8_t start[2];
                if (pictures.starts[i] < end)
                    further = false;
                else if (!reader.Read(pictures.starts[i], start, 2))
                    return reader.RanOut();
                else
                    further = start[0] == 0xFF && start[1] == 0xD8;
            }
            return reader.EndsAt(further ? std::max(end, pictures.end) : end);
        }
        if (code == 0x01) {  // TEM stands alone
            at = codeAt + 1;
            continue;
        }
        const bool isFrame = IsFrameMarker(code);
        if (code != 0xDA && !isFrame && !IsTableOrMiscMarker(code)) return WalkDoesNotHold();

        std::uint32_t length = 0;
        if (!reader.U16Be(codeAt + 1, length)) return ranOut();
        if (length < 2) return WalkDoesNotHold();
        const std::uint64_t segment = codeAt + 1;  // the length field's first byte
        const std::uint64_t next = segment + length;

        if (code == 0xE2 && pictures.count == 0 && length >= 2 + 4 + 8) {
            std::uint8_t identifier[4];
            if (!reader.Read(segment + 2, identifier, sizeof identifier)) return ranOut();
            if (std::memcmp(identifier, "MPF\0", 4) == 0) {
                ReadMultiPicture(reader, segment + 6, next, pictures);
            }
        }
        if (isFrame) {
            // Precision, lines, samples per line, component count, then 3 bytes a component.
            std::uint8_t precision = 0;
            std::uint8_t components = 0;
            if (!reader.Byte(segment + 2, precision) || !reader.Byte(segment + 7, components)) {
                return ranOut();
            }
            if (precision < 2 || precision > 16 || components == 0 || components > 4 ||
                length != 8u + 3u * components) {
                return WalkDoesNotHold();
            }
            sawFrame = true;
        } else if (code == 0xDA) {
            std::uint8_t components = 0;
            if (!reader.Byte(segment + 2, components)) return ranOut();
            if (!sawFrame || components == 0 || components > 4 || length != 6u + 2u * components) {
                return WalkDoesNotHold();
            }
            sawScan = true;
            if (!FindMarkerAfterScan(reader, next, at)) return ranOut();
            continue;
        }
        at = next;
    }
}

}  // namespace

WalkResult WalkJpeg(WalkReader& reader) {
    WalkResult walked = FollowSegments(reader);
    if (reader.Stopped()) return walked;
    const bool file = walked.status != WalkStatus::DoesNotHold;
    if (file) {
        walked.decoding = DecodeJpeg(reader, walked.size);
        if (walked.decoding.verdict != DecodeCheck::Verdict::Faulty) return walked;
    }
    // A file that does not decode, or whose segments stop holding, may go on in a second
    // piece: where its first piece stops being its own, and the file starts on a block
    // boundary, as a file system's files do.
    if (!reader.MayRejoin() || !CanDecodeJpeg() || reader.Hit().hitOffset % kJoinBlockSizes[0] != 0) {
        return walked;
    }
    jpeg::JpegReading reading;
    jpeg::ReadFromStart(reader, file ? walked.size : reader.SourceAvailable(), reading);
    // A stray SOI in other data gets no look: the first piece must hold a frame header or
    // a segment that real writers put.
    if (reading.fault.fault == jpeg::Fault::None || (reading.sawFrame && !reading.decodable) ||
        !(reading.sawFrame || reading.sawWritersSegment) || reader.Stopped()) {
        return walked;
    }
    const JoinFound join = jpeg::LookForSecondPiece(reader, reading, FollowSegments);
    const WalkResult unjoined = Told(walked, join);
    if (join.held == 0 || reader.Stopped()) return unjoined;
    reader.Join(join.joinAt, join.resumeAt);
    WalkResult joined = FollowSegments(reader);
    if (joined.status != WalkStatus::Holds) {  // not so: the proof walked it to its end
        reader.Unjoin();
        return unjoined;
    }
    joined.decoding = DecodeJpeg(reader, joined.size);
    return Told(joined, join);
}

}  // namespace vantrelo
