// Bink (bik, and Bink 2's KB2): the header, the audio track tables and the frame index.
// The file size field alone is not believed: the header's fields must agree with it, the
// frame offsets must rise from the end of the index to the stated end, and each frame's
// audio packets must fit inside the frame.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kFixedHeader = 44;
constexpr std::uint32_t kMaxFrames = 1000000;
constexpr std::uint32_t kMaxDimension = 32768;
constexpr std::uint32_t kMaxAudioTracks = 256;

bool IsLetter(std::uint8_t c) {
    return c >= 'a' && c <= 'z';
}

// False when the frame's audio packets, one a track with its 32-bit length in front, do
// not fit inside the frame.
bool FrameHolds(WalkReader& reader, std::uint64_t at, std::uint64_t size, std::uint32_t tracks,
                bool& ranOut) {
    std::uint64_t used = 0;
    for (std::uint32_t k = 0; k < tracks; ++k) {
        std::uint32_t length = 0;
        if (size - used < 4) return false;
        if (!reader.U32Le(at + used, length)) return !(ranOut = true);
        used += 4;
        if (length > size - used) return false;
        used += length;
    }
    return true;
}

}  // namespace

WalkResult WalkBink(WalkReader& reader) {
    std::uint8_t h[kFixedHeader];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    const bool bink1 = h[0] == 'B' && h[1] == 'I' && h[2] == 'K';
    const bool bink2 = h[0] == 'K' && h[1] == 'B' && h[2] == '2';
    if (!(bink1 || bink2) || !IsLetter(h[3])) return WalkDoesNotHold();
    const std::uint64_t fileSize = std::uint64_t{LoadLe32(h + 4)} + 8;
    const std::uint32_t frames = LoadLe32(h + 8);
    const std::uint32_t largestFrame = LoadLe32(h + 12);
    const std::uint32_t width = LoadLe32(h + 20);
    const std::uint32_t height = LoadLe32(h + 24);
    const std::uint32_t tracks = LoadLe32(h + 40);
    if (frames == 0 || frames > kMaxFrames || largestFrame == 0 || largestFrame > fileSize ||
        width == 0 || width > kMaxDimension || height == 0 || height > kMaxDimension ||
        LoadLe32(h + 28) == 0 || LoadLe32(h + 32) == 0 || tracks > kMaxAudioTracks) {
        return WalkDoesNotHold();
    }
    // The later revisions carry one more field before the audio tables.
    std::uint64_t at = kFixedHeader;
    if ((bink1 && h[3] == 'k') || (bink2 && h[3] >= 'i')) at += 4;
    at += 12 * std::uint64_t{tracks};  // decoded sizes, rates and flags, track ids

    // The frame offsets: bit 0 marks a key frame. The index holds one entry a frame, and
    // one more for the end of the file when the first frame leaves room for it.
    const std::uint64_t index = at;
    const std::uint64_t indexEnd = index + 4 * std::uint64_t{frames};
    constexpr std::uint32_t kBatch = 1024;
    std::uint8_t batch[4 * kBatch];
    std::uint64_t previous = 0;
    bool ranOut = false;
    for (std::uint32_t first = 0; first < frames; first += kBatch) {
        const std::uint32_t count = frames - first < kBatch ? frames - first : kBatch;
        if (!reader.Read(index + 4 * std::uint64_t{first}, batch, 4 * std::size_t{count})) {
            return reader.RanOut();
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint64_t offset = LoadLe32(batch + 4 * k) & ~1u;
            if (first + k == 0) {
                if (offset < indexEnd) return WalkDoesNotHold();
                if (offset >= indexEnd + 4) {
                    std::uint32_t end = 0;
                    if (!reader.U32Le(indexEnd, end)) return reader.RanOut();
                    if ((end & ~1u) != fileSize) return WalkDoesNotHold();
                }
            } else {
                if (offset <= previous) return WalkDoesNotHold();
                if (!FrameHolds(reader, previous, offset - previous, tracks, ranOut)) {
                    return ranOut ? reader.RanOut() : WalkDoesNotHold();
                }
            }
            previous = offset;
        }
    }
    if (previous >= fileSize) return WalkDoesNotHold();
    if (!FrameHolds(reader, previous, fileSize - previous, tracks, ranOut)) {
        return ranOut ? reader.RanOut() : WalkDoesNotHold();
    }
    return reader.EndsAt(fileSize);
}

}  // namespace vantrelo
