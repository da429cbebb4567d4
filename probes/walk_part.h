// What one part of a file (a section, an image, a sample) gives the walk that checks it.
#pragma once

#include "probes/walk_reader.h"

namespace vantrelo {

enum class Part {
    Holds,        // the part is the format's
    DoesNotHold,  // it is not: the hit is no file of the format
    RanOut,       // the source ends inside it, or the search was asked to stop
};

// The walk's result after a part that did not hold.
inline WalkResult PartFailed(const WalkReader& reader, Part part) {
    return part == Part::RanOut ? reader.RanOut() : WalkDoesNotHold();
}

}  // namespace vantrelo
