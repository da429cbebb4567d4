#include "engine/long_walks.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace vantrelo {

namespace {

// Walks that may wait to begin, each with up to a window's bytes; past this a thread that
// reads ahead walks its hit itself, as it did before walks were taken off it.
constexpr std::size_t kMostQueued = 64;
// Of what the window holds past a walk's hit, what the walk keeps: most streams that run
// long decode much from little, and a queue of large copies would cost megabytes.
constexpr std::size_t kMostKept = 16 * 1024;

}  // namespace

bool LongWalk::WaitFor(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(mutex_);
    return over_.wait_for(lock, most, [this] { return Done(); });
}

void LongWalks::FreeBuffers::operator()(ProbeBuffers* buffers) const {
    std::free(buffers);
}

LongWalks::LongWalks(int threads, const StopFlag* stop) : stop_(stop) {
    const std::size_t count = threads < 1 ? 1 : static_cast<std::size_t>(threads);
    for (std::size_t t = 0; t < count; ++t) {
        // Untouched pages of a large calloc cost no memory: a walk uses only its block.
        buffers_.emplace_back(static_cast<ProbeBuffers*>(std::calloc(1, sizeof(ProbeBuffers))));
        if (buffers_.back() == nullptr) throw std::bad_alloc();
    }
    threads_.reserve(count);
    try {
        for (std::size_t t = 0; t < count; ++t) threads_.emplace_back([this, t] { Work(t); });
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        throw;
    }
}

LongWalks::~LongWalks() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::shared_ptr<LongWalk> LongWalks::Start(const HitContext& hit, StructureWalker walker) {
    auto walk = std::make_shared<LongWalk>();
    walk->hit_ = hit;
    walk->walker_ = walker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || queue_.size() >= kMostQueued) return nullptr;
        // Copied only once it is sure to be walked (a microsecond, under the lock).
        if (hit.window != nullptr && hit.hitOffset >= hit.windowStart &&
            hit.hitOffset - hit.windowStart < hit.windowHeld) {
            const auto into = static_cast<std::size_t>(hit.hitOffset - hit.windowStart);
            const std::size_t count = std::min<std::size_t>(hit.windowHeld - into, kMostKept);
            walk->head_.assign(hit.window + into, hit.window + into + count);
        }
        queue_.push_back(walk);
    }
    work_.notify_one();
    return walk;
}

void LongWalks::Work(std::size_t thread) {
    for (;;) {
        std::shared_ptr<LongWalk> walk;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            walk = std::move(queue_.front());
            queue_.pop_front();
        }
        // From its copy, then the source: the windows it was found in may be handed back
        // meanwhile.
        HitContext hit = walk->hit_;
        hit.window = walk->head_.empty() ? nullptr : walk->head_.data();
        hit.windowStart = hit.hitOffset;
        hit.windowLength = static_cast<std::uint32_t>(walk->head_.size());
        hit.windowHeld = hit.windowLength;
        hit.hitIndex = 0;
        hit.held = nullptr;
        hit.walkBudget = 0;
        hit.walkBlock = nullptr;
        hit.buffers = buffers_[thread].get();
        hit.host = nullptr;
        hit.stop = stop_;
        hit.source.readErrors = &walk->readErrors_;
        walk->sizing_ = SizeHit(hit, walk->walker_);
        {
            std::lock_guard<std::mutex> lock(walk->mutex_);
            walk->done_.store(true, std::memory_order_release);
        }
        walk->over_.notify_all();
    }
}

}  // namespace vantrelo
