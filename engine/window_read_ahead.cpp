#include "engine/window_read_ahead.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "catalogue/compile_signature.h"
#include "engine/window_reading.h"

namespace vantrelo {

namespace {

// Each worker has its own slots, in step with the windows it takes: six for up to four
// workers, four for more, so that six workers (which size the walked kinds of a window of
// real files fast enough to keep up with the page cache, bench/) keep the memory of four.
constexpr unsigned kMostWorkers = 6;
constexpr int kSlots = 24;
// How far past its hit a walk that decodes streams reads before it is left to the threads
// of long walks: a larger stream takes a thread that reads ahead a millisecond and more, and
// holds the scan and the other threads with it.
constexpr std::uint64_t kLongWalkBudget = 4 * 1024;
constexpr int kMostSlotsPerWorker = 6;
constexpr int kLeastSlotsPerWorker = 4;

int SlotsPerWorker(int workers) {
    if (workers <= 0) return 0;
    return std::clamp(kSlots / workers, kLeastSlotsPerWorker, kMostSlotsPerWorker);
}

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

WindowReadAhead::WindowReadAhead(FileHandle source, const WindowPlan& plan,
                                 const MultiSignatureSearch& prepared, int workers,
                                 std::vector<AheadKind> kinds, const StopFlag* stop,
                                 bool listRefused)
    : source_(source),
      plan_(plan),
      windowCount_(plan.WindowCount()),
      prepared_(prepared),
      workers_(workers < 1 ? 1 : workers),
      kinds_(std::move(kinds)),
      stop_(stop),
      listRefused_(listRefused) {
    kinds_.resize(prepared.KindCount());
    for (const AheadKind& kind : kinds_) anySizedAhead_ = anySizedAhead_ || kind.walker != nullptr;
    // Several slots a worker: it reads on while the scan takes its time over a window with
    // many hits, and once it has to wait, it is woken only when half of them are free. (With
    // four workers, eight slots each were a little faster on zero-heavy data and took 0.5 MiB
    // more, four 0.5 MiB less and were a third slower there.)
    const int slotCount = SlotsPerWorker(workers_) * workers_;
    for (int s = 0; s < slotCount; ++s) slots_.push_back(std::make_unique<Slot>());
    // Here, before any thread runs: cloning Vectorscan's scratch space reads prepared's,
    // which the scan may use once it has its first window.
    for (int w = 0; w < workers_; ++w) {
        own_.push_back(std::make_unique<Worker>());
        own_.back()->search.PrepareAsCopyOf(prepared);
        if (anySizedAhead_) {
            // Untouched pages of a large calloc cost no memory: a walk uses only its block.
            own_.back()->buffers.reset(
                static_cast<ProbeBuffers*>(std::calloc(1, sizeof(ProbeBuffers))));
            if (own_.back()->buffers == nullptr) throw std::bad_alloc();
        }
    }
    for (const AheadKind& kind : kinds_) {
        if (kind.walker != nullptr && kind.handsOff && longWalks_ == nullptr) {
            longWalks_ = std::make_unique<LongWalks>(workers_, stop_);
        }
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
    return static_cast<int>(std::min(processors - 1, kMostWorkers));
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

template <typename Done>
bool WindowReadAhead::SleepFor(Sleeper& sleeper, std::int64_t until, Done done,
                               std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(mutex_);
    sleeper.until.store(until);
    sleeper.asleep.store(true);
    const bool held = sleeper.woken.wait_for(lock, most, done);
    sleeper.asleep.store(false);
    return held;
}

void WindowReadAhead::Wake(Sleeper& sleeper, std::int64_t reached) {
    if (!sleeper.asleep.load() || reached < sleeper.until.load()) return;
    // Taking the lock waits for a sleeper between its test and its sleep.
    { std::lock_guard<std::mutex> lock(mutex_); }
    sleeper.woken.notify_all();
}

const SearchedWindow& WindowReadAhead::Next(void (*whileWaiting)(void*), void* context) {
    const std::int64_t index = next_++;
    Slot& slot = *slots_[static_cast<std::size_t>(index) % slots_.size()];
    // The window before the one taken stays in its slot too, for walks and looks that read
    // back into it: the one before that is handed back.
    if (index > 1) {
        handedBack_.store(index - 2);
        // The slot count is a multiple of the workers': a window's slot serves its worker.
        Wake(own_[static_cast<std::size_t>((index - 2) % workers_)]->sleeper, index - 2);
    }
    const auto ready = [&] { return slot.ready.load() == index || failed_.load(); };
    // A window takes the workers microseconds, a sleep and a wake-up about as long: wait
    // on the processor first.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (int spins = 1; !ready(); ++spins) {
        Relax();
        if (spins % 64 == 0 && std::chrono::steady_clock::now() > until) {
            // A worker walking a large file can take long: the window runs meanwhile.
            while (!SleepFor(scan_, index, ready, std::chrono::milliseconds(20))) {
                if (whileWaiting != nullptr) whileWaiting(context);
            }
            break;
        }
    }
    if (slot.ready.load() != index) std::rethrow_exception(failure_);
    return slot.window;
}

const std::uint8_t* WindowReadAhead::Held::At(std::uint64_t offset, std::uint64_t& count) const {
    count = 0;
    const WindowPlan& plan = ahead_.plan_;
    std::uint64_t index = 0;
    if (!plan.WindowOf(offset, index)) return nullptr;
    if (index + 1 < index_) return nullptr;
    const Slot& slot = *ahead_.slots_[static_cast<std::size_t>(index % ahead_.slots_.size())];
    // A window some of whose bytes could not be read is read again, so that the failure is
    // the walk's window's own, as a read of its own would make it.
    if (slot.ready.load() != static_cast<std::int64_t>(index) ||
        !slot.window.readErrors.Ranges().empty()) {
        return nullptr;
    }
    const std::uint64_t into = offset - slot.window.start;
    if (into >= slot.window.held) return nullptr;
    count = slot.window.held - into;
    return slot.window.data + into;
}

void WindowReadAhead::Work(int worker) {
    try {
        Worker& own = *own_[static_cast<std::size_t>(worker)];
        const auto slotCount = static_cast<std::int64_t>(slots_.size());
        Sleeper& sleeper = own.sleeper;
        for (std::int64_t index = worker; index < static_cast<std::int64_t>(windowCount_);
             index += workers_) {
            Slot& slot = *slots_[static_cast<std::size_t>(index % slotCount)];
            // The slot is free once the scan has handed back the window before in it. A
            // worker that must wait for that sleeps until half its slots are free: each
            // wake-up costs the scan a system call.
            if (handedBack_.load() < index - slotCount && !stopping_.load()) {
                const std::int64_t until =
                    index - slotCount + (SlotsPerWorker(workers_) / 2 - 1) * workers_;
                Sleep(sleeper, until,
                      [&] { return stopping_.load() || handedBack_.load() >= until; });
            }
            if (stopping_.load()) return;
            Fill(slot, static_cast<std::uint64_t>(index), own);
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

void WindowReadAhead::Fill(Slot& slot, std::uint64_t index, Worker& worker) {
    SearchedWindow& window = slot.window;
    const PlannedWindow planned = plan_.WindowAt(index);
    window.start = planned.start;
    window.length = planned.length;
    window.readErrors = ReadErrorLog{};
    FileHandle reader = source_;
    reader.readErrors = &window.readErrors;
    window.held =
        ReadScanWindow(reader, plan_.SourceSize(), window.start, window.length, window.data);

    window.hits.clear();
    window.sized.clear();
    window.looks.clear();
    window.walks.clear();
    const std::size_t kindCount = prepared_.KindCount();
    window.begin.assign(kindCount + 1, 0);
    window.refused.assign(kindCount, 0);
    window.tooManyHits = false;
    const Held held(*this, index);
    if (plan_.IsSearched(window.start, window.length)) {
        worker.search.SearchWindow(window.data, window.length, window.held);
        HitContext hit = AheadHit(window, worker);
        hit.held = &held;
        for (std::size_t k = 0; k < kindCount; ++k) {
            if (!ListHits(window, k, worker, hit)) {
                // The scan searches and sizes it itself, counting anew.
                window.tooManyHits = true;
                window.hits.clear();
                window.sized.clear();
                window.looks.clear();
                window.walks.clear();
                window.begin.assign(kindCount + 1, 0);
                window.refused.assign(kindCount, 0);
                break;
            }
        }
    }
    window.begin[kindCount] = window.hits.size();
    if (!anySizedAhead_ || window.tooManyHits || !listRefused_) return;
    HitContext hit = AheadHit(window, worker);
    hit.held = &held;
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        if (kinds_[k].walker == nullptr) continue;
        for (std::size_t h = window.begin[k]; h < window.begin[k + 1]; ++h) {
            HitSizing sizing;
            std::unique_ptr<DeferredLook> look;
            std::shared_ptr<LongWalk> walk;
            if (!SizeAhead(window, k, window.hits[h], hit, sizing, look, walk)) continue;
            if (walk != nullptr) {
                window.walks.emplace_back(h, std::move(walk));
            } else if (look != nullptr) {
                window.looks.emplace_back(h, std::move(look));
            } else {
                window.sized.push_back({h, sizing});
            }
        }
    }
}

bool WindowReadAhead::ListHits(SearchedWindow& window, std::size_t k, Worker& worker,
                               HitContext& hit) {
    MultiSignatureSearch& search = worker.search;
    window.begin[k] = window.hits.size();
    const bool sizeNow = kinds_[k].walker != nullptr && !listRefused_;
    // A hit of a kind that passes over hits inside its files is left to the scan, which
    // knows whether it lies inside one (and tells nothing of it then).
    const bool dropRefused = sizeNow && !kinds_[k].skipsInnerHits;
    for (std::uint32_t p = search.NextHit(k, 0); p < window.length; p = search.NextHit(k, p + 1)) {
        HitSizing sizing;
        std::unique_ptr<DeferredLook> look;
        std::shared_ptr<LongWalk> walk;
        const bool sized = sizeNow && SizeAhead(window, k, p, hit, sizing, look, walk);
        if (dropRefused && !sized && window.start + p >= kinds_[k].signatureAt) {
            ++window.refused[k];
            continue;
        }
        if (window.hits.size() == kMostHitsListed) return false;
        if (walk != nullptr) {
            window.walks.emplace_back(window.hits.size(), std::move(walk));
        } else if (look != nullptr) {
            window.looks.emplace_back(window.hits.size(), std::move(look));
        } else if (sized) {
            window.sized.push_back({window.hits.size(), sizing});
        }
        window.hits.push_back(p);
    }
    window.refused[k] += search.Refused(k);
    return true;
}

HitContext WindowReadAhead::AheadHit(SearchedWindow& window, Worker& worker) const {
    HitContext hit;
    hit.source = source_;
    // A walk's failed reads belong to its window, and reach the search's log with it.
    hit.source.readErrors = &window.readErrors;
    hit.sourceSize = plan_.SourceSize();
    hit.windowStart = window.start;
    hit.window = window.data;
    hit.windowLength = window.length;
    hit.windowHeld = window.held;
    hit.buffers = worker.buffers.get();
    hit.stop = stop_;
    // A walk of several compressed streams back to back gives the first one's end.
    hit.ahead = true;
    return hit;
}

bool WindowReadAhead::SizeAhead(const SearchedWindow& window, std::size_t k, std::uint32_t p,
                                HitContext& hit, HitSizing& sized,
                                std::unique_ptr<DeferredLook>& look,
                                std::shared_ptr<LongWalk>& walk) const {
    const AheadKind& kind = kinds_[k];
    const std::uint64_t found = window.start + p;
    const std::uint32_t into = kind.signatureAt;
    if (found < into) return false;  // no file: the scan passes over it
    hit.extension = kind.extension;
    hit.rejoin = kind.rejoin;
    hit.hitIndex = p >= into ? p - into : 0;
    hit.hitOffset = found - into;
    // A look for a second piece goes on as the scan reads on.
    LookOptions options;
    options.mayDefer = kind.rejoin;
    const bool handsOff = kind.handsOff && longWalks_ != nullptr;
    hit.walkBudget = handsOff ? kLongWalkBudget : 0;
    sized = SizeHit(hit, kind.walker, &options);
    hit.walkBudget = 0;
    if (sized.overBudget) {
        // Walked again apart, or here where too many wait for that.
        walk = longWalks_->Start(hit, kind.walker);
        if (walk != nullptr) return true;
        sized = SizeHit(hit, kind.walker, &options);
    }
    look = std::move(options.deferred);
    // A hit that is no file is left out, unless its walk said why (a stream cut or damaged)
    // or its look tried places, which its record keeps.
    return look != nullptr || sized.reason != NoFileReason::StructureDoesNotHold ||
           sized.structureNote != nullptr || sized.joinsTried > 0;
}

}  // namespace vantrelo
