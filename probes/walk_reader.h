// How a structure walk reads the source: through one fixed block, by distance from the hit.
//
// A walk follows a format from the hit to the embedded file's last byte. It reads through
// this cursor. Its first look is at the bytes the search already holds (the hit's window and
// the look-ahead past it), so that a hit whose header does not hold costs no read; further
// on it keeps a block of the source in the kind's probe buffers (so no hit allocates), lets
// the window run each time it moves to another block, and gives up at once when the search
// has been asked to stop, so that Cancel acts within one block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/scan_window.h"

namespace vantrelo {

struct LookOptions;

enum class WalkStatus {
    Holds,        // the structure holds; size is the embedded file's length
    CutAtEnd,     // all that was read holds, but the source ends first; size is the rest
    DoesNotHold,  // not a file of this format: no file
};

// What decoding a file's data found, for kinds whose walk decodes it (JPEG): a file is
// written whether or not it decodes, and the reports say which.
struct DecodeCheck {
    enum class Verdict : std::uint8_t {
        NotChecked,  // not decoded: a kind that is not, or a build or process that cannot
        Clean,       // decoded to the end of its picture without a complaint
        Faulty,      // the decoder complained: its first complaint and where
    };
    Verdict verdict = Verdict::NotChecked;
    // The decoder's message and its two numbers (its own codes; the text is made for the
    // reports), and the byte of the file it had read to.
    int complaint = 0;
    int parameters[2] = {};
    std::uint64_t complaintAt = 0;
};

struct WalkResult {
    WalkStatus status = WalkStatus::DoesNotHold;
    std::uint64_t size = 0;
    // Which of a walker's rules gave the size, where it has more than one (a static text).
    const char* note = nullptr;
    // The extension the file's own contents name (lower case: "docx" for a ZIP that holds a
    // word-processing document), or nullptr for none found. A row whose catalogue section
    // lists it (detected=) names the file by it; the reports always tell it.
    const char* extension = nullptr;
    // A file in two pieces: its first joinAt bytes lie at the hit, the rest from resumeAt
    // bytes after the hit on; size is the whole file's length. 0: one piece.
    std::uint64_t joinAt = 0;
    std::uint64_t resumeAt = 0;
    // How many places the look for the second piece tried, and how many proved themselves
    // (the nearest was taken).
    std::uint32_t joinsTried = 0;
    std::uint32_t joinsChecked = 0;  // of those tried, how many got as far as a checksum
    std::uint32_t joinsHeld = 0;
    // Walked ahead of the scan (HitContext::ahead): another stream follows the one walked,
    // so the file may be longer than size.
    bool more = false;
    DecodeCheck decoding{};
};

inline WalkResult WalkHolds(std::uint64_t size) {
    return {WalkStatus::Holds, size};
}
inline WalkResult WalkDoesNotHold() {
    return {WalkStatus::DoesNotHold, 0};
}

class WalkReader {
  public:
    explicit WalkReader(const HitContext& hit);

    const HitContext& Hit() const { return hit_; }
    // Bytes of the file that can be read: from the hit to the end of the source, or, in two
    // pieces, the first piece and the source from the second piece's start to its end.
    std::uint64_t Available() const {
        return joinAt_ == 0 ? available_ : joinAt_ + (available_ - resumeAt_);
    }
    // Bytes from the hit to the end of the source, whatever the pieces.
    std::uint64_t SourceAvailable() const { return available_; }

    // Reads the file as two pieces: distances from joinAt on lie resumeAt - joinAt bytes
    // further on in the source (joinAt < resumeAt < SourceAvailable()). Unjoin reads it
    // as one piece again.
    void Join(std::uint64_t joinAt, std::uint64_t resumeAt) {
        joinAt_ = joinAt;
        resumeAt_ = resumeAt;
    }
    void Unjoin() { joinAt_ = resumeAt_ = 0; }
    std::uint64_t JoinAt() const { return joinAt_; }
    std::uint64_t ResumeAt() const { return resumeAt_; }
    // True when the walk may look for a second piece: the search asks for it and none is
    // joined yet.
    bool MayRejoin() const { return hit_.rejoin && joinAt_ == 0; }
    // Keeps the first piece's bytes [from, to) at hand (at most one block's worth, the last
    // ones), so that trying many second pieces reads only their blocks. Forget drops them.
    void KeepFirstPiece(std::uint64_t from, std::uint64_t to);
    void Forget() { keptLength_ = 0; }
    // The first piece's bytes kept, as KeepFirstPiece left them.
    std::uint64_t KeptFrom() const { return keptFrom_; }
    std::uint64_t KeptLength() const { return keptLength_; }
    const std::uint8_t* KeptBytes() const { return kept_; }
    // Keeps at hand the first piece's length bytes from distance from on, which lie at bytes.
    void HoldFirstPiece(const std::uint8_t* bytes, std::uint64_t from, std::uint64_t length) {
        kept_ = bytes;
        keptFrom_ = from;
        keptLength_ = length;
    }
    // How this walk's looks for a second piece go (null: at once).
    void SetLooks(LookOptions* looks) { looks_ = looks; }
    LookOptions* Looks() const { return looks_; }
    // True once the search was asked to stop while this walk moved to another block.
    bool Stopped() const { return stopped_; }
    // True when the walk stopped at the hit's walk budget (it is then also Stopped()).
    bool OverBudget() const { return overBudget_; }
    // Stops the walk at its budget: a walk that decodes counts what it has decoded too.
    void StopAtBudget() {
        stopped_ = overBudget_ = true;
        blockLength_ = 0;
    }

    // Copies count bytes at distance from the hit. False when any of them lies past the end
    // of the source, or the search was asked to stop.
    bool Read(std::uint64_t distance, void* out, std::size_t count);

    bool Byte(std::uint64_t distance, std::uint8_t& value) {
        std::uint64_t inBlock = distance - blockStart_;
        if (joinAt_ == 0 && distance >= blockStart_ && inBlock < blockLength_) {
            value = block_[inBlock];
            return true;
        }
        return Read(distance, &value, 1);
    }
    // Whether every byte at distances [from, to) is there and is zero.
    bool AllZeros(std::uint64_t from, std::uint64_t to);
    bool U16Le(std::uint64_t distance, std::uint32_t& value);
    bool U32Le(std::uint64_t distance, std::uint32_t& value);
    bool U16Be(std::uint64_t distance, std::uint32_t& value);
    bool U32Be(std::uint64_t distance, std::uint32_t& value);
    bool U64Le(std::uint64_t distance, std::uint64_t& value);

    // What a walk gives when a read failed: the rest of the source when the walk ran into
    // the end of the source with everything before it holding, no file after a stop.
    // Either keeps the pieces the reader reads.
    WalkResult RanOut() const {
        return stopped_ ? WalkDoesNotHold() : Pieces({WalkStatus::CutAtEnd, Available()});
    }
    // The end of a walk that found its last byte at distance end (one past it).
    WalkResult EndsAt(std::uint64_t end) const {
        return end <= Available() ? Pieces(WalkHolds(end)) : RanOut();
    }
    // result with the pieces the reader reads.
    WalkResult Pieces(WalkResult result) const {
        if (result.size > joinAt_) {
            result.joinAt = joinAt_;
            result.resumeAt = resumeAt_;
        }
        return result;
    }

  private:
    // Moves the block to distance, from the bytes held or a read of the source of at least
    // want bytes where the block's growth allows.
    bool Load(std::uint64_t distance, std::size_t want);
    // Copies count bytes at distance from the hit in the source, whatever the pieces.
    bool ReadSource(std::uint64_t distance, std::uint8_t* out, std::size_t count);

    const HitContext& hit_;
    // The bytes at blockStart_: the window's, then a block read from the source.
    const std::uint8_t* block_ = nullptr;
    std::uint64_t available_;
    std::uint64_t blockStart_ = 0;
    std::uint64_t blockLength_ = 0;
    // Blocks moved to so far.
    int loads_ = 0;
    // The size of the next block read from the source, as it grows.
    std::size_t nextLoad_ = 4096;
    bool stopped_ = false;
    bool overBudget_ = false;
    std::uint64_t joinAt_ = 0;
    std::uint64_t resumeAt_ = 0;
    // The first piece's bytes kept at hand: keptLength_ bytes from keptFrom_ on, at kept_.
    std::uint64_t keptFrom_ = 0;
    std::uint64_t keptLength_ = 0;
    const std::uint8_t* kept_ = nullptr;
    LookOptions* looks_ = nullptr;
};

}  // namespace vantrelo
