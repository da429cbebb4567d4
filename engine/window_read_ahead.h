// Reads, searches and sizes a source's windows ahead of the scan, on worker threads, so that
// the scan itself only names and writes the hits.
//
// Each worker reads the windows given to it in turn (window i goes to worker i % workers)
// into a slot of its own, as the scan would read it itself (its bytes, the look-ahead past
// them, then 00), finds every kind's hits in it, and sizes the hits of the kinds whose size
// depends on nothing but the source's bytes (their structure walkers). The scan takes the
// windows in source order; a slot is read again only after the scan has moved past the
// window after the one it held. So the scan sees exactly the windows, hits, sizes and read failures
// that doing it all itself would give, only earlier.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/file_services.h"
#include "core/read_errors.h"
#include "core/scan_window.h"
#include "engine/multi_signature_search.h"
#include "engine/size_resolution.h"
#include "probes/rejoin.h"
#include "engine/long_walks.h"
#include "engine/window_plan.h"

namespace vantrelo {

// What the workers need to size a kind's hits: its walker (null: the scan sizes them, in
// its own order) and its lower-cased extension.
struct AheadKind {
    StructureWalker walker = nullptr;
    const char* extension = "";
    // How far into its files the kind's signature lies.
    std::uint32_t signatureAt = 0;
    // Its walks may join a file's second piece.
    bool rejoin = false;
    // It passes over hits inside its files (its walks are cheap enough to make ahead anyway).
    bool skipsInnerHits = false;
    // Its walks that run long are walked again on threads of their own (engine/long_walks.h).
    bool handsOff = false;
};

struct SearchedWindow {
    std::uint64_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t held = 0;
    // The window's bytes, the look-ahead, then 00 to the end of the padding.
    alignas(64) std::uint8_t data[kWindowSize + kWindowPadding];
    // The sectors this window's reads could not read (read as 00), its walks' included.
    ReadErrorLog readErrors;
    // Kind k's hits, in position order: hits[begin[k]] up to hits[begin[k + 1]]. A window
    // with more hits than a slot lists (a catalogue whose signature is all over the source)
    // lists none and is searched and sized by the scan, so that the slots stay small.
    std::vector<std::uint32_t> hits;
    std::vector<std::size_t> begin;
    bool tooManyHits = false;
    // Kind k's hits that were found to be no file of its format and are not listed (the
    // search was told not to list them): refused[k] of them.
    std::vector<std::uint32_t> refused;
    // For the kinds sized ahead, the sizes of the hits that are files (or whose walk was
    // stopped), by index into hits, in order; every other hit of those kinds is no file of
    // its format. Most hits are not, so this stays short.
    struct Sized {
        std::size_t hit;
        HitSizing sizing;
    };
    std::vector<Sized> sized;
    // The looks for second pieces that walks of hits[h] left to the scan, by h in order; the
    // scan takes them out as it reaches their hits.
    mutable std::vector<std::pair<std::size_t, std::unique_ptr<DeferredLook>>> looks;
    // The walks of hits[h] that ran long and go on apart, by h in order; the scan takes them
    // out as it reaches their hits.
    mutable std::vector<std::pair<std::size_t, std::shared_ptr<LongWalk>>> walks;

    // What the walk of hits[h] (of a kind sized ahead) gave; cursor walks sized in step with
    // rising h.
    HitSizing SizingOf(std::size_t h, std::size_t& cursor) const {
        while (cursor < sized.size() && sized[cursor].hit < h) ++cursor;
        if (cursor < sized.size() && sized[cursor].hit == h) return sized[cursor].sizing;
        HitSizing none;
        none.rule = SizeRule::Structure;
        none.reason = NoFileReason::StructureDoesNotHold;
        return none;
    }
};

inline constexpr std::size_t kMostHitsListed = 4096;

class WindowReadAhead {
  public:
    // The workers search with prepared's compiled signatures, each with scratch space of
    // its own; prepared, and the kinds' searches it took, must stay in place while this
    // runs. source stays open until this has ended. kinds (empty, or one per kind of
    // prepared) says which kinds' hits are sized ahead; their walks stop when stop asks.
    // listRefused false: the hits of those kinds that are no file are counted, not listed.
    WindowReadAhead(FileHandle source, const WindowPlan& plan, const MultiSignatureSearch& prepared,
                    int workers, std::vector<AheadKind> kinds = {}, const StopFlag* stop = nullptr,
                    bool listRefused = true);
    // Stops the workers (mid-source, after a stop or a failure) and waits for them.
    ~WindowReadAhead();
    WindowReadAhead(const WindowReadAhead&) = delete;
    WindowReadAhead& operator=(const WindowReadAhead&) = delete;

    // The next window in source order, read, searched and sized. It stays as it is until the
    // call after the next, which hands its slot back to its worker. Must not be called past the
    // last window. While it waits long (a worker walking a large file), it calls whileWaiting now
    // and then, so that a window can run. A worker's failure (out of memory) is thrown here.
    const SearchedWindow& Next(void (*whileWaiting)(void*) = nullptr, void* context = nullptr);

    // Where walks that ran long go on; null when no kind hands them off.
    LongWalks* LongWalksOf() const { return longWalks_.get(); }

    // How many workers suit this machine: none where there is no second processor.
    static int WorkersForThisMachine();

    // The windows from the one before index on, as far as they are read: a window past the
    // one the scan is at (or a worker sizes) stays in its slot until the scan has passed
    // that one, and so does the window before it, so their bytes may be read meanwhile.
    class Held final : public HeldBytes {
      public:
        Held(const WindowReadAhead& ahead, std::uint64_t index) : ahead_(ahead), index_(index) {}
        void MoveTo(std::uint64_t index) { index_ = index; }
        const std::uint8_t* At(std::uint64_t offset, std::uint64_t& count) const override;

      private:
        const WindowReadAhead& ahead_;
        std::uint64_t index_;
    };

  private:
    struct Slot {
        SearchedWindow window;
        // The window the slot holds once it is ready; -1 for none.
        std::atomic<std::int64_t> ready{-1};
    };

    // A thread that may sleep, and the window whose coming (for the scan) or handing back
    // (for a worker) it waits for.
    struct Sleeper {
        std::condition_variable woken;
        std::atomic<bool> asleep{false};
        std::atomic<std::int64_t> until{-1};
    };

    struct Worker;
    void Work(int worker);
    void Stop();
    void Fill(Slot& slot, std::uint64_t index, Worker& worker);
    // Lists kind k's hits in the window searched; those of a kind sized ahead sized as they
    // are found when the refused ones are not listed. False when there are too many to list.
    bool ListHits(SearchedWindow& window, std::size_t k, Worker& worker, HitContext& hit);
    // The hit at p of kind k, sized into sized (or left waiting for a look, in look);
    // false when it is no file of the format (or starts before the source).
    bool SizeAhead(const SearchedWindow& window, std::size_t k, std::uint32_t p, HitContext& hit,
                   HitSizing& sized, std::unique_ptr<DeferredLook>& look,
                   std::shared_ptr<LongWalk>& walk) const;
    HitContext AheadHit(SearchedWindow& window, Worker& worker) const;
    // Sleeps until done() holds, woken by Wake once the window until has come or gone.
    template <typename Done>
    void Sleep(Sleeper& sleeper, std::int64_t until, Done done);
    // The same for at most most; false when done() does not hold by then.
    template <typename Done>
    bool SleepFor(Sleeper& sleeper, std::int64_t until, Done done, std::chrono::milliseconds most);
    void Wake(Sleeper& sleeper, std::int64_t reached);

    FileHandle source_;
    WindowPlan plan_;
    std::uint64_t windowCount_;
    const MultiSignatureSearch& prepared_;
    int workers_;
    std::vector<AheadKind> kinds_;
    bool anySizedAhead_ = false;
    const StopFlag* stop_;
    bool listRefused_;
    std::vector<std::unique_ptr<Slot>> slots_;
    // What each worker has of its own: its search, the block its walks read through, and
    // where it sleeps until a slot of its own is handed back.
    struct FreeBuffers {
        void operator()(ProbeBuffers* buffers) const { std::free(buffers); }
    };
    struct Worker {
        MultiSignatureSearch search;
        std::unique_ptr<ProbeBuffers, FreeBuffers> buffers;
        Sleeper sleeper;
    };
    std::vector<std::unique_ptr<Worker>> own_;
    // Where the walks that run long go on; null when no kind hands them off.
    std::unique_ptr<LongWalks> longWalks_;
    std::mutex mutex_;
    // The scan sleeps here until its window is ready.
    Sleeper scan_;
    // The last window the scan has handed back; -1 for none.
    std::atomic<std::int64_t> handedBack_{-1};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_;
    std::int64_t next_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace vantrelo
