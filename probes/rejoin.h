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
    virtual bool Holds(WalkReader& reader) = 0;
    // A quick test of what every cut from FindJoin's sharedFrom on shares at one gap: the
    // unit's header lies in the first piece, so where the next unit begins is known, and
    // lies the gap further on for each of them. Called with the reader joined at one of
    // them; false rules out the gap for all of them.
    virtual bool Plausible(WalkReader& /*reader*/) { return true; }
    // True once the proof will try no more (its time for the file is up): the look ends
    // with what it has found.
    virtual bool GivenUp() const { return false; }
    // How many of the pairs tried got past the format's quick tests to a checksum.
    std::uint32_t checked = 0;

  protected:
    ~JoinProof() = default;
};

// True when the joinAt bytes before resume are the file's first piece again: the second
// piece is then the rest of another file that begins as this one does (the same writer's
// headers), which is carved from its own start; this file goes on elsewhere. The reader is
// joined at joinAt and resume, and left so.
bool RepeatsTheStart(WalkReader& reader, std::uint64_t joinAt, std::uint64_t resume);

// Tries the cuts at block boundaries in [earliest, latest] (distances from the hit; a
// unit's bytes from keepFrom on are kept at hand while it tries), each with the blocks
// that follow within kMostGapBlocks, gap by gap from the smallest; the cuts from sharedFrom
// on take a gap only where proof.Plausible holds for it. Every pair that holds is counted;
// the one whose second piece is nearest is kept. The reader is left as one piece.
JoinFound FindJoin(WalkReader& reader, std::uint64_t keepFrom, std::uint64_t earliest,
                   std::uint64_t latest, std::uint64_t sharedFrom, JoinProof& proof);

}  // namespace vantrelo
