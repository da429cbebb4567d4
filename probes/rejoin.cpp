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

// True when the joinAt bytes before resume are the file's first piece again: the second
// piece is then the rest of another file that begins as this one does (the same writer's
// headers), which is carved from its own start; this file goes on elsewhere.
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

}  // namespace

bool JoinLook::Start(WalkReader& reader, std::uint64_t keepFrom, std::uint64_t earliest,
                     std::uint64_t latest, std::uint64_t sharedFrom) {
    *this = JoinLook{};
    hitOffset_ = reader.Hit().hitOffset;
    sharedFrom_ = sharedFrom;
    const std::uint64_t smallest = BlockOf(hitOffset_, 0) == 0 ? 0 : kJoinBlockSizes[0];
    source_ = reader.SourceAvailable();
    // A file whose start lies on no block boundary is no file of a file system's blocks.
    if (smallest == 0 || hitOffset_ % smallest != 0 || source_ < 2 * smallest) return false;
    latest = std::min(latest, source_ - 1);
    earliest = std::max(earliest, smallest);
    if (earliest > latest) return false;
    std::uint64_t last = latest / smallest * smallest;
    std::uint64_t first = (earliest + smallest - 1) / smallest * smallest;
    if (first > last) return false;
    std::uint64_t widest = 0;
    const std::uint64_t half = kMostJoinPoints / 2 * smallest;
    const bool wide = (last - first) / smallest >= kMostJoinPoints;
    for (std::uint64_t join = first; join <= last; join += smallest) {
        if (wide && join == first + half) join = last - half + smallest;
        joins_[count_] = join;
        joinBlocks_[count_] = BlockOf(hitOffset_, join);
        widest = std::max(widest, joinBlocks_[count_]);
        ++count_;
    }
    reader.KeepFirstPiece(std::min(keepFrom, first), last);
    widestGap_ = kMostGapBlocks * widest;
    gap_ = smallest;
    step_ = smallest;
    done_ = false;
    return true;
}

bool JoinLook::Try(WalkReader& reader, JoinProof& proof, std::uint64_t until) {
    while (!done_) {
        // Gaps past kMostGapBlocks of a block size come in steps of a larger one.
        std::uint64_t gap = gap_;
        while (gap > kMostGapBlocks * step_) {
            step_ *= 2;
            gap = (gap + step_ - 1) / step_ * step_;
        }
        // Past the widest gap, or past the source's end for every cut, nothing is left.
        if (reader.Stopped() || gap > widestGap_ || joins_[0] + gap >= source_) {
            done_ = true;
            break;
        }
        gap_ = gap;
        if (joins_[0] + gap >= until) return false;
        TryGap(reader, proof, gap);
        gap_ = gap + step_;
    }
    return true;
}

void JoinLook::TryGap(WalkReader& reader, JoinProof& proof, std::uint64_t gap) {
    int shared = -1;  // the quick test of this gap: not yet made, failed (0), held (1)
    for (std::size_t j = 0; j < count_ && !reader.Stopped(); ++j) {
        if (joinBlocks_[j] < step_) continue;
        const std::uint64_t resume = joins_[j] + gap;
        if (resume >= source_) break;
        const std::uint64_t block = std::min(joinBlocks_[j], BlockOf(hitOffset_, resume));
        if (gap > kMostGapBlocks * block) continue;
        ++found_.tried;
        reader.Join(joins_[j], resume);
        if (joins_[j] >= sharedFrom_) {
            if (shared < 0) shared = proof.Plausible(reader) ? 1 : 0;
            if (shared == 0) {
                // The cuts after it share the test: ruled out with it.
                found_.tried += static_cast<std::uint32_t>(count_ - j - 1);
                break;
            }
        }
        if (!proof.Holds(reader) || RepeatsTheStart(reader, joins_[j], resume)) continue;
        if (++found_.held == 1 || resume < found_.resumeAt) {
            found_.joinAt = joins_[j];
            found_.resumeAt = resume;
        }
    }
}

JoinFound JoinLook::Found(const JoinProof& proof) const {
    JoinFound found = found_;
    found.checked = proof.checked;
    return found;
}

JoinFound FindJoin(WalkReader& reader, std::uint64_t keepFrom, std::uint64_t earliest,
                   std::uint64_t latest, std::uint64_t sharedFrom, JoinProof& proof) {
    LookOptions* options = reader.Looks();
    if (options != nullptr && options->answer != nullptr && !options->answered) {
        options->answered = true;
        return *options->answer;
    }
    JoinLook look;
    if (!look.Start(reader, keepFrom, earliest, latest, sharedFrom)) return {};
    if (options != nullptr && options->mayDefer && options->deferred == nullptr) {
        auto deferred = std::make_unique<DeferredLook>();
        deferred->look = look;
        deferred->proof = proof.Clone();
        deferred->keptFrom = reader.KeptFrom();
        deferred->kept.assign(reader.KeptBytes(), reader.KeptBytes() + reader.KeptLength());
        options->deferred = std::move(deferred);
        reader.Forget();
        return {};
    }
    look.Try(reader, proof, ~std::uint64_t{0});
    reader.Unjoin();
    reader.Forget();
    return look.Found(proof);
}

bool GoOnLooking(DeferredLook& deferred, WalkReader& reader, std::uint64_t until) {
    reader.HoldFirstPiece(deferred.kept.data(), deferred.keptFrom, deferred.kept.size());
    const bool done = deferred.look.Try(reader, *deferred.proof, until);
    reader.Unjoin();
    reader.Forget();
    return done;
}

}  // namespace vantrelo
