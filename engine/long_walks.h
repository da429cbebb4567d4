// Walks that run long, taken off the threads that read ahead.
//
// A thread that reads ahead fills its windows in order, and the scan takes them in order:
// while one thread inflates a large compressed stream to find its end, the scan waits at
// that window and the other threads, once the windows ahead are full, wait too. So a walk
// of a kind that decodes streams stops once it has read a little way (HitContext::
// walkBudget), and is walked again from its start here, on threads of its own that read
// the source themselves. Its window goes to the scan at once; the hit waits in its
// extension's line (engine/pending_looks.h) until its walk is over, so that what comes of
// it is what it would have been.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/read_errors.h"
#include "core/scan_window.h"
#include "engine/size_resolution.h"

namespace vantrelo {

// One hit's walk: its sizing and the reads that failed, once done.
class LongWalk {
  public:
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Waits until the walk is over, or for at most most; true once it is over.
    bool WaitFor(std::chrono::milliseconds most);
    // Valid once Done().
    const HitSizing& Sizing() const { return sizing_; }
    const ReadErrorLog& ReadErrors() const { return readErrors_; }

  private:
    friend class LongWalks;
    HitContext hit_;
    StructureWalker walker_ = nullptr;
    // The source's bytes from the hit on that the thread which left the walk held (the rest
    // of its window): read once, not again.
    std::vector<std::uint8_t> head_;
    HitSizing sizing_;
    ReadErrorLog readErrors_;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::condition_variable over_;
};

class LongWalks {
  public:
    // threads: how many walk at once; stop: the flag the walks hear Cancel by.
    LongWalks(int threads, const StopFlag* stop);
    // Waits for the walks under way; those not begun are given up (their hits were told as
    // stopped, or the search failed).
    ~LongWalks();
    LongWalks(const LongWalks&) = delete;
    LongWalks& operator=(const LongWalks&) = delete;

    // Walks hit (a thread's, which reads from the window it holds) again, from a copy of what
    // that window holds past the hit and then from the source; null when as many walks as
    // may wait already do (the caller walks it itself).
    std::shared_ptr<LongWalk> Start(const HitContext& hit, StructureWalker walker);

  private:
    void Work(std::size_t thread);

    const StopFlag* stop_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::shared_ptr<LongWalk>> queue_;
    bool stopping_ = false;
    // Each thread's block and buffers for its walks.
    struct FreeBuffers {
        void operator()(ProbeBuffers* buffers) const;
    };
    std::vector<std::unique_ptr<ProbeBuffers, FreeBuffers>> buffers_;
    std::vector<std::thread> threads_;
};

}  // namespace vantrelo
