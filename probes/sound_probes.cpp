// Size rules for sound: the Ogg page walk, the ASF header search, and fields read at fixed
// distances from the hit.
#include <cstring>

#include "probes/probe_fields.h"
#include "probes/probes.h"

namespace vantrelo {

namespace {

// Where the rules find their header fields, counted from the hit (from the page for Ogg,
// from the identifier's tail for ASF).
namespace ogg {
constexpr std::uint32_t kHeaderType = 5;
constexpr std::uint32_t kSegmentCount = 26;
constexpr std::uint32_t kLacingValues = 27;  // also the length of the fixed part
constexpr std::uint8_t kEndOfStream = 4;
constexpr std::uint8_t kFirstAndEndOfStream = 5;
}  // namespace ogg

namespace au {
constexpr std::uint64_t kDataSizeHigh = 10;  // the low half of the big-endian field at 8
constexpr std::uint64_t kDataSizeLow = 11;
constexpr std::uint32_t kHeaderSize = 32;
}  // namespace au

namespace aif {
constexpr std::uint64_t kSoundDataSize = 44;  // big-endian
constexpr std::uint32_t kAddedBytes = 74;
}  // namespace aif

namespace asf {
constexpr std::uint8_t kIdentifierTail[3] = {0x53, 0x65, 0x68};
constexpr std::uint64_t kFileSizeLow = 26;
}  // namespace asf

namespace voc {
constexpr std::uint64_t kBlockLength = 27;  // 24-bit
constexpr std::uint64_t kBitsPerSample = 34;
constexpr std::uint64_t kChannels = 35;
constexpr std::uint32_t kAddedBytes = 32;
}  // namespace voc

constexpr std::int64_t kMidiSize = 524288;

bool IsCapturePattern(const std::uint8_t* at) {
    return at[0] == 0x4F && at[1] == 0x67 && at[2] == 0x67 && at[3] == 0x53;  // "OggS"
}

}  // namespace

std::int64_t ProbeOggSize(const HitContext& hit, ProbeScratch& /*scratch*/) {
    // Sums the pages found from the hit on, up to the first end-of-stream page (header type
    // 4 or 5). The page buffer is cleared once per hit: a short read at the end of the
    // source keeps the previous block's bytes behind what it delivered.
    std::uint8_t* pages = hit.buffers->oggPages;
    std::memset(pages, 0, kOggPageBufferSize);
    // A hit always comes from a window of 10 to 65,535 bytes; anything else takes a full
    // block, so that the walk moves on and every page it finds lies inside the buffer.
    std::uint32_t blockLength = hit.windowLength;
    if (blockLength == 0 || blockLength > kWindowSize) blockLength = kWindowSize;

    std::uint64_t size = 0;
    std::uint64_t position = hit.hitOffset;
    while (position < hit.sourceSize) {
        if (position + blockLength > hit.sourceSize) {
            blockLength = static_cast<std::uint32_t>(hit.sourceSize - position);
        }
        ReadAt(hit.source, position, kOggPageBufferSize, pages);
        // A page that starts below the block's end is read wholly from the buffer: its 27
        // fixed bytes and 255 lacing values end at most 281 bytes on, within the 465 spare.
        std::uint32_t i = 0;
        while (i < blockLength) {
            if (!IsCapturePattern(pages + i)) {
                const void* next = std::memchr(pages + i + 1, 0x4F, blockLength - i - 1);
                if (next == nullptr) break;
                i = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(next) - pages);
                continue;
            }
            std::uint32_t segments = pages[i + ogg::kSegmentCount];
            std::uint32_t pageLength = ogg::kLacingValues + segments;
            for (std::uint32_t k = 0; k < segments; ++k) {
                pageLength += pages[i + ogg::kLacingValues + k];
            }
            size += pageLength;
            std::uint8_t headerType = pages[i + ogg::kHeaderType];
            if (headerType == ogg::kEndOfStream || headerType == ogg::kFirstAndEndOfStream) {
                return static_cast<std::int64_t>(size);
            }
            i += pageLength;
        }
        position += blockLength;
    }
    return static_cast<std::int64_t>(size);
}

std::int64_t ProbeAuSize(const HitContext& hit, ProbeScratch& scratch) {
    // Only the low half of the big-endian data-size field at +8, plus the header.
    std::uint32_t high = ReadFieldInto(hit, au::kDataSizeHigh, 1, scratch.value[0]);
    std::uint32_t low = ReadFieldInto(hit, au::kDataSizeLow, 1, scratch.value[1]);
    return static_cast<std::int64_t>(high * 256 + low + au::kHeaderSize);
}

std::int64_t ProbeAifSize(const HitContext& hit, ProbeScratch& scratch) {
    std::uint32_t* b = scratch.value;
    for (std::uint32_t k = 0; k < 4; ++k) ReadFieldInto(hit, aif::kSoundDataSize + k, 1, b[k]);
    return SignedSize32(BigEndian32(b[0], b[1], b[2], b[3]) + aif::kAddedBytes);
}

std::int64_t ProbeAsfSize(const HitContext& hit, ProbeScratch& scratch) {
    // Bytes 53 65 68 end the File Properties Object's identifier and start its 104-byte
    // object size; the low half of its File Size field lies 26 bytes after the 53. Every
    // occurrence in the first 65,535 bytes reads again into the same value, so the last one
    // decides, and one read past the end of the source keeps the earlier value's high bytes.
    std::uint8_t* block = hit.buffers->asf;
    std::memset(block, 0, kWindowSize);
    ReadAt(hit.source, hit.hitOffset, kWindowSize, block);
    std::uint32_t& fileSize = scratch.value[0];
    const std::uint32_t lastStart = kWindowSize - 2;  // all three bytes inside the buffer
    for (std::uint32_t p = 0; p < lastStart; ++p) {
        const void* next = std::memchr(block + p, asf::kIdentifierTail[0], lastStart - p);
        if (next == nullptr) break;
        p = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(next) - block);
        if (block[p + 1] == asf::kIdentifierTail[1] && block[p + 2] == asf::kIdentifierTail[2]) {
            ReadFieldInto(hit, p + asf::kFileSizeLow, 4, fileSize);
        }
    }
    return static_cast<std::int64_t>(fileSize);
}

std::int64_t ProbeVocSize(const HitContext& hit, ProbeScratch& scratch) {
    // The first data block's 24-bit length, bits per sample and channels, whatever the
    // block's type.
    std::uint32_t* b = scratch.value;
    std::uint32_t length = ReadFieldInto(hit, voc::kBlockLength, 1, b[0]) +
                           ReadFieldInto(hit, voc::kBlockLength + 1, 1, b[1]) * 256 +
                           ReadFieldInto(hit, voc::kBlockLength + 2, 1, b[2]) * 65536;
    std::uint32_t bytesPerSample = ReadFieldInto(hit, voc::kBitsPerSample, 1, b[3]) / 8;
    std::uint32_t channels = ReadFieldInto(hit, voc::kChannels, 1, b[4]);
    return SignedSize32(length * bytesPerSample * channels + voc::kAddedBytes);
}

std::int64_t ProbeMidSize(const HitContext& /*hit*/, ProbeScratch& /*scratch*/) {
    return kMidiSize;
}

}  // namespace vantrelo
