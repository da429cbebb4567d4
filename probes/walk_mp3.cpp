// Not yet walked: every hit is refused until the walk is written.
#include "probes/structure_walkers.h"

namespace vantrelo {

WalkResult WalkMp3(WalkReader&) {
    return WalkDoesNotHold();
}

}  // namespace vantrelo
