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

enum class WalkStatus {
    Holds,        // the structure holds; size is the embedded file's length
    CutAtEnd,     // all that was read holds, but the source ends first; size is the rest
    DoesNotHold,  // not a file of this format: no file
};

struct WalkResult {
    WalkStatus status = WalkStatus::DoesNotHold;
    std::uint64_t size = 0;
    // Which of a walker's rules gave the size, where it has more than one (a static text).
    const char* note = nullptr;
    // The extension the file's own contents name (lower case: "docx" for a ZIP that holds a
    // word-processing document), or nullptr for the row's own. Files are named from the row
    // for now; this is what a walk found, for the naming to use.
    const char* extension = nullptr;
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
    // Bytes from the hit to the end of the source.
    std::uint64_t Available() const { return available_; }
    // True once the search was asked to stop while this walk moved to another block.
    bool Stopped() const { return stopped_; }

    // Copies count bytes at distance from the hit. False when any of them lies past the end
    // of the source, or the search was asked to stop.
    bool Read(std::uint64_t distance, void* out, std::size_t count);

    bool Byte(std::uint64_t distance, std::uint8_t& value) {
        std::uint64_t inBlock = distance - blockStart_;
        if (distance >= blockStart_ && inBlock < blockLength_) {
            value = block_[inBlock];
            return true;
        }
        return Read(distance, &value, 1);
    }
    bool U16Le(std::uint64_t distance, std::uint32_t& value);
    bool U32Le(std::uint64_t distance, std::uint32_t& value);
    bool U16Be(std::uint64_t distance, std::uint32_t& value);
    bool U32Be(std::uint64_t distance, std::uint32_t& value);
    bool U64Le(std::uint64_t distance, std::uint64_t& value);

    // What a walk gives when a read failed: the rest of the source when the walk ran into
    // the end of the source with everything before it holding, no file after a stop.
    WalkResult RanOut() const {
        return stopped_ ? WalkDoesNotHold() : WalkResult{WalkStatus::CutAtEnd, available_};
    }
    // The end of a walk that found its last byte at distance end (one past it).
    WalkResult EndsAt(std::uint64_t end) const {
        return end <= available_ ? WalkHolds(end) : RanOut();
    }

  private:
    bool Load(std::uint64_t distance);

    const HitContext& hit_;
    // The bytes at blockStart_: the window's, then a block read from the source.
    const std::uint8_t* block_ = nullptr;
    std::uint64_t available_;
    std::uint64_t blockStart_ = 0;
    std::uint64_t blockLength_ = 0;
    // Blocks read from the source so far.
    int loads_ = 0;
    bool stopped_ = false;
};

}  // namespace vantrelo
