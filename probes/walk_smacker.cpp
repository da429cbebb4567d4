// Smacker (smk, SMK2 and SMK4): the 104-byte header, the frame size and frame type tables,
// the Huffman trees, then each frame. Every frame is checked against its type: the palette
// and audio chunks it announces must fit inside it, and audio only for tracks the header
// says are there.
#include "probes/structure_walkers.h"
#include "probes/walk_bytes.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kHeaderSize = 104;
constexpr std::uint32_t kMaxDimension = 32768;
constexpr std::uint32_t kMaxFrames = 0xFFFFFF;
constexpr std::uint32_t kRingFrame = 0x01;
constexpr std::uint32_t kAudioPresent = 0x40000000;
constexpr std::uint32_t kAudioRate = 0x00FFFFFF;
constexpr int kAudioTracks = 7;

// False when a frame's chunks do not fit it or name an absent audio track.
bool FrameHolds(WalkReader& reader, std::uint64_t at, std::uint64_t size, std::uint8_t type,
                const std::uint32_t* audioRates, bool& ranOut) {
    std::uint64_t used = 0;
    if ((type & 1) != 0) {
        std::uint8_t palette = 0;
        if (!reader.Byte(at, palette)) return !(ranOut = true);
        used = std::uint64_t{palette} * 4;
        if (palette == 0 || used > size) return false;
    }
    for (int track = 0; track < kAudioTracks; ++track) {
        if ((type & (2u << track)) == 0) continue;
        // A track is there when the header marks its data present or gives it a rate.
        if ((audioRates[track] & (kAudioPresent | kAudioRate)) == 0) return false;
        std::uint32_t length = 0;
        if (!reader.U32Le(at + used, length)) return !(ranOut = true);
        if (length < 4 || length > size - used) return false;
        used += length;
    }
    return true;
}

}  // namespace

WalkResult WalkSmacker(WalkReader& reader) {
    std::uint8_t h[kHeaderSize];
    if (!reader.Read(0, h, sizeof h)) return WalkDoesNotHold();
    if (h[0] != 'S' || h[1] != 'M' || h[2] != 'K' || (h[3] != '2' && h[3] != '4')) {
        return WalkDoesNotHold();
    }
    const std::uint32_t width = LoadLe32(h + 4);
    const std::uint32_t height = LoadLe32(h + 8);
    std::uint32_t frames = LoadLe32(h + 12);
    const std::uint32_t flags = LoadLe32(h + 20);
    const std::uint32_t trees = LoadLe32(h + 52);
    if (width == 0 || width > kMaxDimension || height == 0 || height > kMaxDimension ||
        frames == 0 || frames > kMaxFrames || (flags & ~0x07u) != 0) {
        return WalkDoesNotHold();
    }
    if ((flags & kRingFrame) != 0) ++frames;
    std::uint32_t audioRates[kAudioTracks];
    for (int track = 0; track < kAudioTracks; ++track)
        audioRates[track] = LoadLe32(h + 72 + 4 * track);

    // The frame sizes (the low two bits are flags), the frame types, then the trees.
    const std::uint64_t sizes = kHeaderSize;
    const std::uint64_t types = sizes + 4 * std::uint64_t{frames};
    std::uint64_t at = types + frames + trees;
    // The tables are read a batch at a time, so that the walk does not swap blocks between
    // the tables and the frames on every frame.
    constexpr std::uint32_t kBatch = 512;
    std::uint8_t sizeBatch[4 * kBatch];
    std::uint8_t typeBatch[kBatch];
    bool ranOut = false;
    for (std::uint32_t first = 0; first < frames; first += kBatch) {
        const std::uint32_t count = frames - first < kBatch ? frames - first : kBatch;
        if (!reader.Read(sizes + 4 * std::uint64_t{first}, sizeBatch, 4 * std::size_t{count}) ||
            !reader.Read(types + first, typeBatch, count)) {
            return reader.RanOut();
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t size = LoadLe32(sizeBatch + 4 * k) & ~3u;
            if (!FrameHolds(reader, at, size, typeBatch[k], audioRates, ranOut)) {
                return ranOut ? reader.RanOut() : WalkDoesNotHold();
            }
            at += size;
        }
    }
    return reader.EndsAt(at);
}

}  // namespace vantrelo
