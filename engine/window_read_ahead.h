// Reads and searches a source's windows ahead of the scan, on worker threads, so that the
// scan itself only names, sizes and writes the hits.
//
// Each worker reads the windows given to it in turn (window i goes to worker i % workers)
// into a slot of its own, clears what the read left of the slot as the scan's own window
// would be cleared, and finds every kind's hits in it. The scan takes the windows in source
// order; a slot is read again only after the scan has moved past the window it held. So
// the scan sees exactly the windows, hits and read failures that reading each window
// itself would give, only earlier.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/file_services.h"
#include "core/read_errors.h"
#include "core/scan_window.h"
#include "engine/multi_signature_search.h"

namespace vantrelo {

struct SearchedWindow {
    std::uint64_t start = 0;
    std::uint32_t length = 0;
    // The window's bytes, then 00 to the end of the padding.
    alignas(64) std::uint8_t data[kWindowSize + kWindowPadding];
    // The sectors this window's read could not read (read as 00).
    ReadErrorLog readErrors;
    // Kind k's hits, in position order: hits[begin[k]] up to hits[begin[k + 1]]. A window
    // with more hits than a slot lists (a catalogue whose signature is all over the source)
    // lists none and is searched again by the scan, so that the slots stay small.
    std::vector<std::uint32_t> hits;
    std::vector<std::size_t> begin;
    bool tooManyHits = false;
};

inline constexpr std::size_t kMostHitsListed = 4096;

class WindowReadAhead {
  public:
    // The workers search with prepared's compiled signatures, each with scratch space of
    // its own; prepared, and the kinds' searches it took, must stay in place while this
    // runs. source stays open until this has ended.
    WindowReadAhead(FileHandle source, std::uint64_t sourceSize,
                    const MultiSignatureSearch& prepared, int workers);
    // Stops the workers (mid-source, after a stop or a failure) and waits for them.
    ~WindowReadAhead();
    WindowReadAhead(const WindowReadAhead&) = delete;
    WindowReadAhead& operator=(const WindowReadAhead&) = delete;

    // The next window in source order, read and searched. It stays as it is until the next
    // call, which hands its slot back to its worker. Must not be called past the last
    // window. A worker's failure (out of memory) is thrown here.
    const SearchedWindow& Next();

    // How many workers suit this machine: none where there is no second processor.
    static int WorkersForThisMachine();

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

    void Work(int worker);
    void Stop();
    void Fill(Slot& slot, std::uint64_t index, MultiSignatureSearch& search);
    // Sleeps until done() holds, woken by Wake once the window until has come or gone.
    template <typename Done>
    void Sleep(Sleeper& sleeper, std::int64_t until, Done done);
    void Wake(Sleeper& sleeper, std::int64_t reached);

    FileHandle source_;
    std::uint64_t sourceSize_;
    std::uint64_t windowCount_;
    const MultiSignatureSearch& prepared_;
    int workers_;
    std::vector<std::unique_ptr<Slot>> slots_;
    // What each worker has of its own: its search, and where it sleeps until a slot of its
    // own is handed back.
    struct Worker {
        MultiSignatureSearch search;
        Sleeper sleeper;
    };
    std::vector<std::unique_ptr<Worker>> own_;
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
