#include "probes/walk_reader.h"

#include <cstring>

#include "core/globals.h"
#include "core/read_at.h"
#include "probes/walk_bytes.h"

namespace vantrelo {

WalkReader::WalkReader(const HitContext& hit)
    : hit_(hit),
      block_(hit.buffers->structure),
      available_(hit.sourceSize > hit.hitOffset ? hit.sourceSize - hit.hitOffset : 0) {}

bool WalkReader::Load(std::uint64_t distance) {
    if (anyLoaded_ && hit_.host != nullptr) PumpMessages(*hit_.host);
    const StopFlag& stop = hit_.host != nullptr ? hit_.host->StopRequested() : g_stopRequested;
    if (stop == 1) {
        stopped_ = true;
        blockLength_ = 0;
        return false;
    }
    std::uint64_t rest = available_ - distance;
    std::size_t count = rest < kStructureBlockSize ? static_cast<std::size_t>(rest)
                                                   : static_cast<std::size_t>(kStructureBlockSize);
    // A read that fails or comes up short leaves zeros, as everywhere else in a search.
    std::size_t delivered = ReadAt(hit_.source, hit_.hitOffset + distance, count, block_);
    if (delivered < count) std::memset(block_ + delivered, 0, count - delivered);
    blockStart_ = distance;
    blockLength_ = count;
    anyLoaded_ = true;
    return true;
}

bool WalkReader::Read(std::uint64_t distance, void* out, std::size_t count) {
    if (stopped_) return false;
    if (distance > available_ || count > available_ - distance) return false;
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (count > 0) {
        std::uint64_t inBlock = distance - blockStart_;
        if (!(anyLoaded_ && distance >= blockStart_ && inBlock < blockLength_)) {
            if (!Load(distance)) return false;
            inBlock = 0;
        }
        std::uint64_t here = blockLength_ - inBlock;
        std::size_t take = count < here ? count : static_cast<std::size_t>(here);
        std::memcpy(bytes, block_ + inBlock, take);
        bytes += take;
        distance += take;
        count -= take;
    }
    return true;
}

bool WalkReader::U16Le(std::uint64_t distance, std::uint32_t& value) {
    std::uint8_t b[2];
    if (!Read(distance, b, 2)) return false;
    value = LoadLe16(b);
    return true;
}

bool WalkReader::U32Le(std::uint64_t distance, std::uint32_t& value) {
    std::uint8_t b[4];
    if (!Read(distance, b, 4)) return false;
    value = LoadLe32(b);
    return true;
}

bool WalkReader::U16Be(std::uint64_t distance, std::uint32_t& value) {
    std::uint8_t b[2];
    if (!Read(distance, b, 2)) return false;
    value = LoadBe16(b);
    return true;
}

bool WalkReader::U32Be(std::uint64_t distance, std::uint32_t& value) {
    std::uint8_t b[4];
    if (!Read(distance, b, 4)) return false;
    value = LoadBe32(b);
    return true;
}

bool WalkReader::U64Le(std::uint64_t distance, std::uint64_t& value) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!U32Le(distance, low) || !U32Le(distance + 4, high)) return false;
    value = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
}

}  // namespace vantrelo
