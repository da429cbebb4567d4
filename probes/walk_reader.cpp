#include "probes/walk_reader.h"

#include <cstring>

#include "core/globals.h"
#include "core/read_at.h"
#include "probes/walk_bytes.h"

namespace vantrelo {

namespace {

// The first block read from the source is small: most walks that get that far past the
// window's bytes are near its edge, and many of those end within a few hundred bytes. A
// block that goes on from the last one (where it ended, or a skip ahead of less than the
// next block would hold) is twice as large, up to kStructureBlockSize; one elsewhere (a walk
// that jumps to a table) small again; each at least as large as the read asks for. So a
// walk that ends soon after a block starts reads little past its file, and a long one moves
// in large blocks.
constexpr std::size_t kFirstLoadSize = 4096;

std::size_t BlockFor(std::size_t want, std::size_t next) {
    const std::size_t whole = (want + kFirstLoadSize - 1) / kFirstLoadSize * kFirstLoadSize;
    const std::size_t size = whole > next ? whole : next;
    return size < kStructureBlockSize ? size : kStructureBlockSize;
}

}  // namespace

WalkReader::WalkReader(const HitContext& hit)
    : hit_(hit), available_(hit.sourceSize > hit.hitOffset ? hit.sourceSize - hit.hitOffset : 0) {
    // A file whose signature lies inside it may start before the window.
    if (hit.window != nullptr && hit.hitOffset >= hit.windowStart &&
        hit.hitOffset - hit.windowStart < hit.windowHeld) {
        // With a window from 1000 holding 500 bytes and a hit at 1200, index is 200 and the block
        // holds 300 bytes from distance 0. A hit outside the window leaves blockLength_ at 0, so
        // the first read loads.
        const auto index = static_cast<std::uint32_t>(hit.hitOffset - hit.windowStart);
        block_ = hit.window + index;
        blockLength_ = hit.windowHeld - index;
        // Byte tests only the block's length, not available_, so the block must not reach past the
        // source's end.
        if (blockLength_ > available_) blockLength_ = available_;
    }
}

bool WalkReader::Load(std::uint64_t distance, std::size_t want) {
    if (loads_ > 0 && hit_.host != nullptr) PumpMessages(*hit_.host);
    const StopFlag& stop = hit_.stop != nullptr   ? *hit_.stop
                           : hit_.host != nullptr ? hit_.host->StopRequested()
                                                  : g_stopRequested;
    if (stop == 1) {
        stopped_ = true;
        blockLength_ = 0;
        return false;
    }
    // Bytes the search holds already are taken where they are.
    std::uint64_t heldCount = 0;
    const std::uint8_t* held =
        hit_.held != nullptr ? hit_.held->At(hit_.hitOffset + distance, heldCount) : nullptr;
    if (held != nullptr && heldCount > 0) {
        block_ = held;
        blockStart_ = distance;
        blockLength_ = heldCount < available_ - distance ? heldCount : available_ - distance;
        ++loads_;
        return true;
    }
    // Trying second pieces reads at places a little before and after each other: from a
    // 32 KiB boundary, so that the block holds both.
    if (joinAt_ != 0) distance -= distance % (kStructureBlockSize / 2);
    const std::uint64_t end = blockStart_ + blockLength_;
    if (distance < end || distance - end >= nextLoad_) nextLoad_ = kFirstLoadSize;
    std::uint64_t rest = available_ - distance;
    const std::size_t most = joinAt_ == 0 ? BlockFor(want, nextLoad_) : kStructureBlockSize;
    if (joinAt_ == 0) nextLoad_ = most < kStructureBlockSize / 2 ? 2 * most : kStructureBlockSize;
    std::size_t count = rest < most ? static_cast<std::size_t>(rest) : most;
    std::uint8_t* block = hit_.walkBlock != nullptr ? hit_.walkBlock : hit_.buffers->structure;
    // A read that fails or comes up short leaves zeros, as everywhere else in a search.
    std::size_t delivered = ReadAt(hit_.source, hit_.hitOffset + distance, count, block);
    if (delivered < count) std::memset(block + delivered, 0, count - delivered);
    block_ = block;
    blockStart_ = distance;
    blockLength_ = count;
    ++loads_;
    return true;
}

void WalkReader::KeepFirstPiece(std::uint64_t from, std::uint64_t to) {
    keptLength_ = 0;
    std::uint8_t* kept = hit_.buffers != nullptr ? hit_.buffers->firstPiece : nullptr;
    if (kept == nullptr || to <= from || to > available_) return;
    if (to - from > kStructureBlockSize) from = to - kStructureBlockSize;
    if (!ReadSource(from, kept, static_cast<std::size_t>(to - from))) return;
    kept_ = kept;
    keptFrom_ = from;
    keptLength_ = to - from;
}

bool WalkReader::Read(std::uint64_t distance, void* out, std::size_t count) {
    if (stopped_) return false;
    if (hit_.walkBudget != 0 && distance + count > hit_.walkBudget) {
        StopAtBudget();
        return false;
    }
    const std::uint64_t available = Available();
    if (distance > available || count > available - distance) return false;
    auto* bytes = static_cast<std::uint8_t*>(out);
    if (joinAt_ == 0) return ReadSource(distance, bytes, count);
    if (distance < joinAt_) {
        const std::uint64_t first = joinAt_ - distance;
        const std::size_t take = count < first ? count : static_cast<std::size_t>(first);
        if (distance >= keptFrom_ && distance + take <= keptFrom_ + keptLength_) {
            std::memcpy(bytes, kept_ + (distance - keptFrom_), take);
        } else if (!ReadSource(distance, bytes, take)) {
            return false;
        }
        bytes += take;
        distance += take;
        count -= take;
        if (count == 0) return true;
    }
    return ReadSource(distance - joinAt_ + resumeAt_, bytes, count);
}

bool WalkReader::ReadSource(std::uint64_t distance, std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        std::uint64_t inBlock = distance - blockStart_;
        if (!(distance >= blockStart_ && inBlock < blockLength_)) {
            if (!Load(distance, count)) return false;
            inBlock = distance - blockStart_;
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

// An empty range gives true. False can also mean that a read failed, not just that a byte was set.
bool WalkReader::AllZeros(std::uint64_t from, std::uint64_t to) {
    std::uint8_t bytes[512];
    while (from < to) {
        const std::uint64_t rest = to - from;
        const std::size_t count =
            rest < sizeof bytes ? static_cast<std::size_t>(rest) : sizeof bytes;
        if (!Read(from, bytes, count)) return false;
        for (std::size_t k = 0; k < count; ++k) {
            if (bytes[k] != 0) return false;
        }
        from += count;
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

// Both halves are read before value is set, so a failure leaves it unchanged.
bool WalkReader::U64Le(std::uint64_t distance, std::uint64_t& value) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!U32Le(distance, low) || !U32Le(distance + 4, high)) return false;
    value = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
}

}  // namespace vantrelo
