// Not yet walked: every hit is refused until the walk is written.
#include "probes/structure_walkers.h"

namespace vantrelo {

WalkResult WalkVoc(WalkReader&) {
    return WalkDoesNotHold();
}

}  // namespace vantrelo
