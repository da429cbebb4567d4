// What a search tells about each hit as it handles it, for reports and dry runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/size_resolution.h"

namespace vantrelo {

struct HitRecord {
    int row = 0;
    const char* extension = "";
    std::uint64_t offset = 0;
    HitSizing sizing;
    // True when the hit gave a file (or would have, in a dry run); otherwise sizing.reason
    // says why it gave none.
    bool written = false;
    // The file's name; null when the hit gave no file.
    const char16_t* outputPath = nullptr;
    std::uint64_t bytesWritten = 0;
    // The copy ended early because the search was asked to stop.
    bool cutByStop = false;
    // Some of the file's bytes could not be read from the source and were written as zeros.
    bool holdsUnreadBytes = false;
};

// A kind's hits that were no file of its format and were counted rather than told one by
// one.
struct RefusedHits {
    int row = 0;
    const char* extension = "";
    NoFileReason reason = NoFileReason::StructureDoesNotHold;
    std::uint64_t count = 0;
};

class SearchObserver {
  public:
    virtual ~SearchObserver() = default;
    // After each hit, written or not.
    virtual void OnHit(const HitRecord& hit) = 0;
    // True when the observer needs every byte written (to hash it): the copy then goes
    // through the program's own buffer, and OnBytes gets each block of the hit about to be
    // told to OnHit, in order.
    virtual bool WantsBytes() const { return false; }
    virtual void OnBytes(const std::uint8_t* /*data*/, std::size_t /*count*/) {}
    // Every hit that starts before offset has been told, but for the rows held for after the
    // read (those that share their extension with an earlier row), which are told once it is
    // over; a report may now write what it holds before offset in the order of the source.
    virtual void OnSourceDoneTo(std::uint64_t /*offset*/) {}
    // False when the hits that are no file of their format (a walk that does not hold) need
    // not reach OnHit one by one: the search then counts them, and refuses most of them as
    // it finds them, and tells OnRefusedHits each kind's count once its read is over.
    // Real data has millions of such hits a GiB, most of their cost being told.
    virtual bool WantsEachRefusedHit() const { return true; }
    virtual void OnRefusedHits(const RefusedHits& /*refused*/) {}
};

}  // namespace vantrelo
