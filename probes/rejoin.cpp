#include "probes/rejoin.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// How many of the file's first bytes, up to most, the bytes gap further on repeat: where a
// second piece tried at that gap follows such bytes (its cut within them), it is the rest of
// another file that begins as this one does (the same writer's headers, or a copy), which is
// carved from its own start, and this file goes on elsewhere. The reader is left as one
// piece.
std::uint64_t RepeatedStart(WalkReader& reader, std::uint64_t gap, std::uint64_t most) {
    reader.Unjoin();
    // Most places differ within their first bytes; a copy is compared a block of each at a
    // time, since the reader holds one block and each would read the other again.
    std::uint8_t small[2][512];
    std::vector<std::uint8_t> large;
    std::uint8_t* first = small[0];
    std::uint8_t* again = small[1];
    std::size_t chunk = sizeof small[0];
    for (std::uint64_t done = 0; done < most;) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, most - done));
        if (!reader.Read(done, first, take) || !reader.Read(gap + done, again, take)) return done;
        const std::size_t same =
            static_cast<std::size_t>(std::mismatch(first, first + take, again).first - first);
        done += same;
        if (same < take) return done;
        if (large.empty()) {
            large.resize(2 * static_cast<std::size_t>(kStructureBlockSize));
            first = large.data();
            again = large.data() + kStructureBlockSize;
            chunk = kStructureBlockSize;
        }
    }
    return most;
}

}  // namespace

bool JoinLook::Start(WalkReader& reader, std::uint64_t keepFrom, std::uint64_t earliest,
                     std::uint64_t latest, std::uint64_t sharedFrom, std::uint64_t sharedAt) {
    *this = JoinLook{};
    hitOffset_ = reader.Hit().hitOffset;
    sharedAt_ = sharedAt;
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
    std::size_t shared = 0;
    while (shared < count_ && joins_[shared] < sharedFrom) ++shared;
    // The cuts that each take the proof, in each half of a wide unit; then those that share
    // the quick test.
    const std::size_t middle = wide ? kMostJoinPoints / 2 : count_;
    AddLane(0, std::min(shared, middle), false, smallest);
    AddLane(middle, shared, false, smallest);
    AddLane(shared, count_, true, smallest);
    return true;
}

void JoinLook::AddLane(std::size_t first, std::size_t end, bool shared, std::uint64_t smallest) {
    if (first >= end) return;
    lanes_[laneCount_++] = {first, end, shared, smallest, smallest, false};
}

bool JoinLook::Try(WalkReader& reader, JoinProof& proof, std::uint64_t until) {
    bool done = true;
    for (std::size_t l = 0; l < laneCount_; ++l)
        done = TryLane(reader, proof, lanes_[l], until) && done;
    return done;
}

bool JoinLook::TryLane(WalkReader& reader, JoinProof& proof, Lane& lane, std::uint64_t until) {
    while (!lane.done) {
        // Gaps past kMostGapBlocks of a block size come in steps of a larger one.
        std::uint64_t gap = lane.gap;
        while (gap > kMostGapBlocks * lane.step) {
            lane.step *= 2;
            gap = (gap + lane.step - 1) / lane.step * lane.step;
        }
        // Past the widest gap, or past the source's end for every cut, nothing is left.
        const std::uint64_t nearest = joins_[lane.first] + gap;
        if (reader.Stopped() || proof.GivenUp() || gap > widestGap_ || nearest >= source_) {
            lane.done = true;
            break;
        }
        lane.gap = gap;
        // Where the gap's pairs read first: their second pieces' starts, or the quick test.
        const std::uint64_t reads = lane.shared && sharedAt_ > 0 ? sharedAt_ + gap : nearest;
        if (reads >= until) return false;
        TryGap(reader, proof, lane, gap);
        lane.gap = gap + lane.step;
    }
    return true;
}

// The pairs of one gap and a lane's cuts, each that fits its blocks tried in turn.
void JoinLook::TryGap(WalkReader& reader, JoinProof& proof, const Lane& lane, std::uint64_t gap) {
    Gap at{gap};
    for (std::size_t j = lane.first; j < lane.end && !reader.Stopped() && !proof.GivenUp(); ++j) {
        if (joinBlocks_[j] < lane.step) continue;
        const std::uint64_t resume = joins_[j] + gap;
        if (resume >= source_) break;
        const std::uint64_t block = std::min(joinBlocks_[j], BlockOf(hitOffset_, resume));
        if (gap > kMostGapBlocks * block) continue;
        ++found_.tried;
        reader.Join(joins_[j], resume);
        if (lane.shared && !SharedTestHolds(reader, proof, lane, j, at)) {
            // The cuts after it share the test: ruled out with it.
            found_.tried += static_cast<std::uint32_t>(count_ - j - 1);
            break;
        }
        // Past a quick test that read bytes and held, every cut of the gap may hold (a copy
        // of the file further on): the repeat is asked first, which costs one look at the
        // gap's bytes in place of a proof for each cut.
        const bool tested = lane.shared && sharedAt_ > 0;
        if (tested && Repeats(reader, lane, j, at)) continue;
        if (!proof.Holds(reader) || (!tested && Repeats(reader, lane, j, at))) continue;
        if (++found_.held == 1 || resume < found_.resumeAt ||
            (resume == found_.resumeAt && gap < heldGap_)) {
            found_.joinAt = joins_[j];
            found_.resumeAt = resume;
            heldGap_ = gap;
        }
    }
}

// The quick test of the gap, made at its first cut and kept for the others; where it holds,
// the proof may take what its cuts share.
bool JoinLook::SharedTestHolds(WalkReader& reader, JoinProof& proof, const Lane& lane,
                               std::size_t j, Gap& gap) {
    if (gap.shared < 0) {
        gap.shared = proof.Plausible(reader) ? 1 : 0;
        if (gap.shared == 1) {
            proof.SharedGap(reader, joins_ + j, lane.end - j, gap.gap);
            reader.Join(joins_[j], joins_[j] + gap.gap);
        }
    }
    return gap.shared == 1;
}

// Whether the bytes at the gap repeat the file's start past cut j (asked once a gap): the
// pair is then the rest of another file that begins as this one does. The reader is left
// joined at the pair.
bool JoinLook::Repeats(WalkReader& reader, const Lane& lane, std::size_t j, Gap& gap) {
    if (gap.repeated == Gap::kNotAsked) {
        gap.repeated = RepeatedStart(reader, gap.gap, joins_[lane.end - 1]);
    }
    reader.Join(joins_[j], joins_[j] + gap.gap);
    return gap.repeated >= joins_[j];
}

bool RepeatsTheStart(WalkReader& reader, std::uint64_t joinAt, std::uint64_t resume) {
    const bool same = RepeatedStart(reader, resume - joinAt, joinAt) >= joinAt;
    reader.Join(joinAt, resume);
    return same;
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
    if (!look.Start(reader, keepFrom, earliest, latest, sharedFrom, proof.SharedAt())) return {};
    std::unique_ptr<JoinProof> own =
        options != nullptr && options->mayDefer && options->deferred == nullptr ? proof.Clone() : nullptr;
    if (own != nullptr) {
        auto deferred = std::make_unique<DeferredLook>();
        deferred->look = look;
        deferred->proof = std::move(own);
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
