#include "probes/rejoin.h"

#include <algorithm>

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

JoinFound FindJoin(WalkReader& reader, std::uint64_t keepFrom, std::uint64_t earliest,
                   std::uint64_t latest, JoinProof& proof) {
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
    if ((last - first) / smallest >= kMostJoinPoints) first = last - (kMostJoinPoints - 1) * smallest;

    std::uint64_t joins[kMostJoinPoints];
    std::uint64_t joinBlocks[kMostJoinPoints];
    std::size_t count = 0;
    std::uint64_t widest = 0;
    for (std::uint64_t join = first; join <= last; join += smallest) {
        joins[count] = join;
        joinBlocks[count] = BlockOf(hitOffset, join);
        widest = std::max(widest, joinBlocks[count]);
        ++count;
    }
    reader.KeepFirstPiece(std::min(keepFrom, first), last);
    const std::uint64_t furthest = std::min(source - 1, last + kMostGapBlocks * widest);
    for (std::uint64_t resume = first + smallest; resume <= furthest && !reader.Stopped();
         resume += smallest) {
        const std::uint64_t resumeBlock = BlockOf(hitOffset, resume);
        // Past every cut's reach in blocks of this size: only larger blocks go further.
        if (resume - first > kMostGapBlocks * resumeBlock) continue;
        for (std::size_t j = 0; j < count && joins[j] < resume; ++j) {
            const std::uint64_t block = std::min(resumeBlock, joinBlocks[j]);
            if (resume - joins[j] > kMostGapBlocks * block) continue;
            reader.Join(joins[j], resume);
            ++found.tried;
            if (!proof.Holds(reader)) continue;
            if (++found.held == 1) {
                found.joinAt = joins[j];
                found.resumeAt = resume;
            }
        }
    }
    reader.Unjoin();
    reader.Forget();
    return found;
}

}  // namespace vantrelo
