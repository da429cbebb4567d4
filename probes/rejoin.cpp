#include "probes/rejoin.h"

#include <algorithm>
#include <cstring>

namespace vantrelo {
namespace {

// The largest block size that fits the file's start and divides distance; 0 for none.
std::uint64_t BlockOf(std::uint64_t hitOffset, std::uint64_t distance) {
    std::uint64_t block = 0;
    for (std::uint64_t size : kJoinBlockSizes) {
        if ((hitOffset + distance) % size == 0) block = size;
    }
    return block;
}

}  // namespace

bool RepeatsTheStart(WalkReader& reader, std::uint64_t joinAt, std::uint64_t resume) {
    reader.Unjoin();
    std::uint8_t first[4096];
    std::uint8_t again[4096];
    bool same = true;
    for (std::uint64_t done = 0; done < joinAt && same;) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof first, joinAt - done));
        same = reader.Read(done, first, take) && reader.Read(resume - joinAt + done, again, take) &&
               std::memcmp(first, again, take) == 0;
        done += take;
    }
    reader.Join(joinAt, resume);
    return same;
}

JoinFound FindJoin(WalkReader& reader, std::uint64_t keepFrom, std::uint64_t earliest,
                   std::uint64_t latest, std::uint64_t sharedFrom, JoinProof& proof) {
    JoinFound found;
    const std::uint64_t hitOffset = reader.Hit().hitOffset;
    const std::uint64_t smallest = BlockOf(hitOffset, 0) == 0 ? 0 : kJoinBlockSizes[0];
    const std::uint64_t source = reader.SourceAvailable();
    // A file whose start lies on no block boundary is no file of a file system's blocks.
    if (smallest == 0 || hitOffset % smallest != 0 || source < 2 * smallest) return found;
    latest = std::min(latest, source - 1);
    earliest = std::max(earliest, smallest);
    if (earliest > latest) return found;
    std::uint64_t last = latest / smallest * smallest;
    std::uint64_t first = (earliest + smallest - 1) / smallest * smallest;
    if (first > last) return found;
    std::uint64_t joins[kMostJoinPoints];
    std::uint64_t joinBlocks[kMostJoinPoints];
    std::size_t count = 0;
    std::uint64_t widest = 0;
    const std::uint64_t half = kMostJoinPoints / 2 * smallest;
    const bool wide = (last - first) / smallest >= kMostJoinPoints;
    for (std::uint64_t join = first; join <= last; join += smallest) {
        if (wide && join == first + half) join = last - half + smallest;
        joins[count] = join;
        joinBlocks[count] = BlockOf(hitOffset, join);
        widest = std::max(widest, joinBlocks[count]);
        ++count;
    }
    reader.KeepFirstPiece(std::min(keepFrom, first), last);
    const std::uint64_t widestGap = kMostGapBlocks * widest;
    // Gaps past kMostGapBlocks of a block size come in steps of a larger one.
    std::uint64_t step = smallest;
    for (std::uint64_t gap = smallest; gap <= widestGap && !reader.Stopped() && !proof.GivenUp();
         gap += step) {
        while (gap > kMostGapBlocks * step) {
            step *= 2;
            gap = (gap + step - 1) / step * step;
        }
        if (gap > widestGap) break;
        int shared = -1;  // the quick test of this gap: not yet made, failed (0), held (1)
        for (std::size_t j = 0; j < count && !reader.Stopped() && !proof.GivenUp(); ++j) {
            if (joinBlocks[j] < step) continue;
            const std::uint64_t resume = joins[j] + gap;
            if (resume >= source) break;
            const std::uint64_t block = std::min(joinBlocks[j], BlockOf(hitOffset, resume));
            if (gap > kMostGapBlocks * block) continue;
            ++found.tried;
            reader.Join(joins[j], resume);
            if (joins[j] >= sharedFrom) {
                if (shared < 0) shared = proof.Plausible(reader) ? 1 : 0;
                if (shared == 0) {
                    // The cuts after it share the test: ruled out with it.
                    found.tried += static_cast<std::uint32_t>(count - j - 1);
                    break;
                }
            }
            if (!proof.Holds(reader) || RepeatsTheStart(reader, joins[j], resume)) continue;
            if (++found.held == 1 || resume < found.resumeAt) {
                found.joinAt = joins[j];
                found.resumeAt = resume;
            }
        }
    }
    reader.Unjoin();
    reader.Forget();
    found.checked = proof.checked;
    return found;
}

}  // namespace vantrelo
