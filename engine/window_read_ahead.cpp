#include "engine/window_read_ahead.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "catalogue/compile_signature.h"

namespace vantrelo {

namespace {

constexpr int kSlotsPerWorker = 6;

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

WindowReadAhead::WindowReadAhead(FileHandle source, std::uint64_t sourceSize,
                                 const MultiSignatureSearch& prepared, int workers)
    : source_(source),
      sourceSize_(sourceSize),
      windowCount_((sourceSize + kWindowSize - 1) / kWindowSize),
      prepared_(prepared),
      workers_(workers < 1 ? 1 : workers) {
    // Six slots a worker: it reads on while the scan takes its time over a window with many
    // hits, and once it has to wait, it is woken only when half of them are free. (Eight
    // were a little faster on zero-heavy data and took 0.5 MiB more, four 0.5 MiB less and
    // were a third slower there.)
    for (int s = 0; s < kSlotsPerWorker * workers_; ++s) slots_.push_back(std::make_unique<Slot>());
    // Here, before any thread runs: cloning Vectorscan's scratch space reads prepared's,
    // which the scan may use once it has its first window.
    for (int w = 0; w < workers_; ++w) {
        own_.push_back(std::make_unique<Worker>());
        own_.back()->search.PrepareAsCopyOf(prepared);
    }
    threads_.reserve(static_cast<std::size_t>(workers_));
    try {
        for (int w = 0; w < workers_; ++w) threads_.emplace_back([this, w] { Work(w); });
    } catch (...) {
        // No thread to be had: those already started are ended before the failure goes on.
        Stop();
        throw;
    }
}

WindowReadAhead::~WindowReadAhead() {
    Stop();
}

void WindowReadAhead::Stop() {
    stopping_.store(true);
    for (const auto& worker : own_) Wake(worker->sleeper, INT64_MAX);
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

int WindowReadAhead::WorkersForThisMachine() {
    const unsigned processors = std::thread::hardware_concurrency();
    // With two processors, one worker doing all the reading and searching while the scan
    // waits was no faster than the scan alone.
    if (processors < 3) return 0;
    // Four kept a fast disk's pages coming here; more gave nothing (bench/).
    return static_cast<int>(std::min(processors - 1, 4u));
}

template <typename Done>
void WindowReadAhead::Sleep(Sleeper& sleeper, std::int64_t until, Done done) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Told before done() is tested again: a waker either finds the sleeper or has already
    // made done() hold.
    sleeper.until.store(until);
    sleeper.asleep.store(true);
    sleeper.woken.wait(lock, done);
    sleeper.asleep.store(false);
}

void WindowReadAhead::Wake(Sleeper& sleeper, std::int64_t reached) {
    if (!sleeper.asleep.load() || reached < sleeper.until.load()) return;
    // Taking the lock waits for a sleeper between its test and its sleep.
    { std::lock_guard<std::mutex> lock(mutex_); }
    sleeper.woken.notify_all();
}

const SearchedWindow& WindowReadAhead::Next() {
    const std::int64_t index = next_++;
    Slot& slot = *slots_[static_cast<std::size_t>(index) % slots_.size()];
    if (index > 0) {
        handedBack_.store(index - 1);
        // The slot count is a multiple of the workers': a window's slot serves its worker.
        Wake(own_[static_cast<std::size_t>((index - 1) % workers_)]->sleeper, index - 1);
    }
    const auto ready = [&] { return slot.ready.load() == index || failed_.load(); };
    // A window takes the workers microseconds, a sleep and a wake-up about as long: wait
    // on the processor first.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (int spins = 1; !ready(); ++spins) {
        Relax();
        if (spins % 64 == 0 && std::chrono::steady_clock::now() > until) {
            Sleep(scan_, index, ready);
            break;
        }
    }
    if (slot.ready.load() != index) std::rethrow_exception(failure_);
    return slot.window;
}

void WindowReadAhead::Work(int worker) {
    try {
        MultiSignatureSearch& search = own_[static_cast<std::size_t>(worker)]->search;
        const auto slotCount = static_cast<std::int64_t>(slots_.size());
        Sleeper& sleeper = own_[static_cast<std::size_t>(worker)]->sleeper;
        for (std::int64_t index = worker; index < static_cast<std::int64_t>(windowCount_);
             index += workers_) {
            Slot& slot = *slots_[static_cast<std::size_t>(index % slotCount)];
            // The slot is free once the scan has handed back the window before in it. A
            // worker that must wait for that sleeps until half its slots are free: each
            // wake-up costs the scan a system call.
            if (handedBack_.load() < index - slotCount && !stopping_.load()) {
                const std::int64_t until = index - slotCount + (kSlotsPerWorker / 2 - 1) * workers_;
                Sleep(sleeper, until,
                      [&] { return stopping_.load() || handedBack_.load() >= until; });
            }
            if (stopping_.load()) return;
            Fill(slot, static_cast<std::uint64_t>(index), search);
            slot.ready.store(index);
            Wake(scan_, index);
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (failure_ == nullptr) failure_ = std::current_exception();
        }
        failed_.store(true);
        Wake(scan_, INT64_MAX);
    }
}

void WindowReadAhead::Fill(Slot& slot, std::uint64_t index, MultiSignatureSearch& search) {
    SearchedWindow& window = slot.window;
    window.start = index * kWindowSize;
    window.length = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kWindowSize, sourceSize_ - window.start));
    window.readErrors = ReadErrorLog{};
    FileHandle reader = source_;
    reader.readErrors = &window.readErrors;
    const std::size_t delivered = ReadFileAt(reader, window.start, window.data, window.length);
    std::memset(window.data + delivered, 0, sizeof window.data - delivered);

    window.hits.clear();
    window.begin.assign(prepared_.KindCount() + 1, 0);
    window.tooManyHits = false;
    if (window.length >= static_cast<std::uint32_t>(kSignatureLength)) {
        search.SearchWindow(window.data, window.length);
        for (std::size_t k = 0; k < prepared_.KindCount() && !window.tooManyHits; ++k) {
            window.begin[k] = window.hits.size();
            for (std::uint32_t p = search.NextHit(k, 0); p < window.length;
                 p = search.NextHit(k, p + 1)) {
                if (window.hits.size() == kMostHitsListed) {
                    window.tooManyHits = true;
                    window.hits.clear();
                    window.begin.assign(prepared_.KindCount() + 1, 0);
                    break;
                }
                window.hits.push_back(p);
            }
        }
    }
    window.begin[prepared_.KindCount()] = window.hits.size();
}

}  // namespace vantrelo
