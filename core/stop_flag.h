// The flag that asks a running search to stop.
#pragma once

#include <atomic>

namespace vantrelo {

// 1 asks the search to stop (Cancel, Ctrl-C, or a failure). Lock-free, so that a signal
// handler may set it.
using StopFlag = std::atomic<int>;
static_assert(StopFlag::is_always_lock_free);

}  // namespace vantrelo
