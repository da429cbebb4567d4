// Files in two pieces: where a walk that stopped holding may go on.
//
// A file system stores a file in blocks (4 KiB, or 512 bytes to 4 KiB on FAT and older
// systems); a file that is not stored in one run goes on at a block boundary a little
// further on, after blocks of other data. A walk that stops holding somewhere in a unit of
// its format (an Ogg page, a PNG chunk) knows the cut lies at a block boundary inside that
// unit. FindJoin tries each pair of such a boundary and a block further on, the nearest
// first, and keeps the pair that the format's own check proves; the walk then goes on
// through the reader with the two pieces joined.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "probes/walk_reader.h"

namespace vantrelo {

// The block sizes a cut may lie on, smallest to largest; one fits a file whose start lies
// on a multiple of it.
inline constexpr std::uint64_t kJoinBlockSizes[] = {512, 1024, 2048, 4096};
// How far on the second piece may begin, in blocks of the size tried: 8 MiB in 512-byte
// blocks, 64 MiB in 4 KiB blocks.
inline constexpr std::uint64_t kMostGapBlocks = 16384;
// How many boundaries of a unit are tried as the cut: all of an Ogg page's in 512-byte
// blocks; of a longer unit the first ones (a cut in its header, whose garbage made it look
// long) and the last ones before where it is proven wrong (image data is found wrong soon
// after a cut).
inline constexpr std::uint64_t kMostJoinPoints = 128;

struct JoinFound {
    std::uint64_t joinAt = 0;  // 0: none proved itself
    std::uint64_t resumeAt = 0;
    std::uint32_t tried = 0;
    std::uint32_t checked = 0;  // of those tried, how many got as far as a checksum
    std::uint32_t held = 0;
};

// result, telling what the look for a second piece found: the places it tried and checked,
// and those that held when result is the joined file.
inline WalkResult Told(WalkResult result, const JoinFound& look) {
    result.joinsTried = look.tried;
    result.joinsChecked = look.checked;
    result.joinsHeld = result.joinAt != 0 ? look.held : 0;
    return result;
}

// A proof of one pair: called with the reader joined at it, true when the format's check
// holds across the join and for what follows.
class JoinProof {
  public:
    virtual ~JoinProof() = default;
    virtual bool Holds(WalkReader& reader) = 0;
    // A quick test of what every cut from FindJoin's sharedFrom on shares at one gap: the
    // unit's header lies in the first piece, so where the next unit begins is known, and
    // lies the gap further on for each of them. Called with the reader joined at one of
    // them; false rules out the gap for all of them.
    virtual bool Plausible(WalkReader& /*reader*/) { return true; }
    // Where (a distance from the hit, across the join) Plausible reads; 0 where it reads
    // nothing.
    virtual std::uint64_t SharedAt() const { return 0; }
    // The quick test held at gap for the cuts that share it (count of them, ascending): what
    // every one of their proofs reads alike may be taken once, before Holds is asked of each.
    virtual void SharedGap(WalkReader& /*reader*/, const std::uint64_t* /*cuts*/,
                           std::size_t /*count*/, std::uint64_t /*gap*/) {}
    // A proof of its own, with everything it knows of the walk, for a look that goes on
    // after the walk has returned; none where the look must be made at once (a proof bound
    // in time to its walk).
    virtual std::unique_ptr<JoinProof> Clone() const { return nullptr; }
    // True once the proof will try no more (its time for the file is up): the look ends
    // with what it has found.
    virtual bool GivenUp() const { return false; }
    // How many of the pairs tried got past the format's quick tests to a checksum.
    std::uint32_t checked = 0;
};

// The pairs of a cut and a second piece's start that FindJoin tries, gap by gap from the
// smallest, and what came of those tried so far. A look can stop before a place and go on
// later: the search carries a look on as it reads its windows, so that the blocks a look
// tries are those the search reads anyway.
class JoinLook {
  public:
    // Finds the cuts, as FindJoin describes them, and keeps the unit's bytes from keepFrom
    // on at hand; sharedAt: where the quick test of the cuts from sharedFrom on reads (0:
    // nowhere). False when there is no cut to try.
    bool Start(WalkReader& reader, std::uint64_t keepFrom, std::uint64_t earliest,
               std::uint64_t latest, std::uint64_t sharedFrom, std::uint64_t sharedAt);
    // Tries the gaps whose places lie before distance until from the hit; true once every
    // gap has been tried (or the search was asked to stop).
    bool Try(WalkReader& reader, JoinProof& proof, std::uint64_t until);
    // What the pairs tried so far came to.
    JoinFound Found(const JoinProof& proof) const;

  private:
    // Cuts that are tried gap by gap together: those near each other that each take the
    // proof (the cuts before sharedFrom, in each half of a wide unit), and those that take
    // the quick test first. Each goes on at its own pace: its places lie apart from the
    // others' (a quick test reads where the next unit begins, which may be far past the
    // cuts), and what the pairs come to is the same in any order.
    struct Lane {
        std::size_t first = 0;
        std::size_t end = 0;
        bool shared = false;
        std::uint64_t gap = 0;  // the next gap, and the block size gaps step by
        std::uint64_t step = 0;
        bool done = true;
    };
    // What is learnt of one gap as its pairs are tried: the quick test (not yet made, failed
    // 0, held 1), and how far the bytes there repeat the file's start.
    struct Gap {
        static constexpr std::uint64_t kNotAsked = ~std::uint64_t{0};
        std::uint64_t gap = 0;
        int shared = -1;
        std::uint64_t repeated = kNotAsked;
    };
    bool TryLane(WalkReader& reader, JoinProof& proof, Lane& lane, std::uint64_t until);
    void TryGap(WalkReader& reader, JoinProof& proof, const Lane& lane, std::uint64_t gap);
    bool SharedTestHolds(WalkReader& reader, JoinProof& proof, const Lane& lane, std::size_t j,
                         Gap& gap);
    bool Repeats(WalkReader& reader, const Lane& lane, std::size_t j, Gap& gap);
    void AddLane(std::size_t first, std::size_t end, bool shared, std::uint64_t smallest);

    std::uint64_t hitOffset_ = 0;
    std::uint64_t source_ = 0;
    std::uint64_t sharedAt_ = 0;
    std::uint64_t joins_[kMostJoinPoints] = {};
    std::uint64_t joinBlocks_[kMostJoinPoints] = {};
    std::size_t count_ = 0;
    std::uint64_t widestGap_ = 0;
    Lane lanes_[3];
    std::size_t laneCount_ = 0;
    // The nearest pair held so far was tried with this gap: of pairs with the same second
    // piece, the one with the smallest gap (which a look gap by gap meets first) is kept.
    std::uint64_t heldGap_ = 0;
    JoinFound found_;
};

// A look that a walk left to go on as the search reads on, with what it needs of the walk:
// its proof and the first piece's bytes it keeps at hand.
struct DeferredLook {
    JoinLook look;
    std::unique_ptr<JoinProof> proof;
    std::vector<std::uint8_t> kept;
    std::uint64_t keptFrom = 0;
};

// How a walk's look for a second piece goes: at once (no options), left to the search, or
// answered by a look that has gone on to its end, for a walk made again to take the answer.
struct LookOptions {
    // The walk's first look may be left to the search: it then finds no second piece for
    // now, and deferred holds the look.
    bool mayDefer = false;
    std::unique_ptr<DeferredLook> deferred;
    // The answer to the walk's first look.
    const JoinFound* answer = nullptr;
    bool answered = false;
};

// Goes on with a look left to the search, through reader (the walk's own hit, as one
// piece), up to distance until; true once it has tried every gap.
bool GoOnLooking(DeferredLook& deferred, WalkReader& reader, std::uint64_t until);

// True when the joinAt bytes before resume are the file's first piece again: the second
// piece is then the rest of another file that begins as this one does (the same writer's
// headers), which is carved from its own start; this file goes on elsewhere. The reader is
// joined at joinAt and resume, and left so.
bool RepeatsTheStart(WalkReader& reader, std::uint64_t joinAt, std::uint64_t resume);

// Tries the cuts at block boundaries in [earliest, latest] (distances from the hit; a
// unit's bytes from keepFrom on are kept at hand while it tries), each with the blocks
// that follow within kMostGapBlocks, gap by gap from the smallest; the cuts from sharedFrom
// on take a gap only where proof.Plausible holds for it. Every pair that holds is counted;
// the one whose second piece is nearest is kept. The reader is left as one piece. Where the
// reader's look options allow, the look is left to the search (and nothing is found for
// now), or their answer is given.
JoinFound FindJoin(WalkReader& reader, std::uint64_t keepFrom, std::uint64_t earliest,
                   std::uint64_t latest, std::uint64_t sharedFrom, JoinProof& proof);

}  // namespace vantrelo
