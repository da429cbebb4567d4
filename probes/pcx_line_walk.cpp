#include "probes/pcx_line_walk.h"

#include <cstring>

#include "core/read_at.h"

namespace vantrelo {

namespace {

// A byte of 0xC0 or above leads a run: its low six bits count the copies of the next byte.
constexpr std::uint8_t kRunLead = 0xC0;

}  // namespace

std::uint64_t PcxLineWalk(const HitContext& hit, std::uint64_t start, std::uint32_t bytesPerLine,
                          std::uint32_t lineTarget) {
    if (start >= hit.sourceSize) return 0;
    std::uint8_t* block = hit.buffers->walk;
    std::memset(block, 0, kWindowSize);
    // A hit always comes from a window of 10 to 65,535 bytes; anything else takes a full
    // block, so that the walk moves on and stays inside its buffer.
    std::uint32_t blockLength = hit.windowLength;
    if (blockLength == 0 || blockLength > kWindowSize) blockLength = kWindowSize;

    std::uint64_t position = start;
    std::uint64_t walked = 0;
    std::uint32_t fill = 0;
    std::uint32_t lines = 0;
    // The previous block ended with a run's lead byte: its value byte opens this block and
    // is already counted.
    bool valueByteOpensBlock = false;
    while (position < hit.sourceSize) {
        std::uint64_t rest = hit.sourceSize - position;
        auto length = static_cast<std::uint32_t>(rest < blockLength ? rest : blockLength);
        ReadAt(hit.source, position, length, block);

        std::uint32_t k = valueByteOpensBlock ? 1 : 0;
        valueByteOpensBlock = false;
        while (k < length) {
            std::uint8_t lead = block[k];
            if (lead >= kRunLead) {
                fill += static_cast<std::uint32_t>(lead - kRunLead);
                walked += 2;
                if (k + 1 == length) valueByteOpensBlock = true;
                k += 2;
            } else {
                fill += 1;
                walked += 1;
                k += 1;
            }
            if (fill == bytesPerLine) {
                fill = 0;
                ++lines;
            }
            if (lines == lineTarget) return walked;
        }
        position += length;
    }
    return walked;
}

}  // namespace vantrelo
