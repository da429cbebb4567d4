// Looks for a file's second piece that go on as the search reads on.
//
// A walk that stops holding may look up to 64 MiB further on for the block where its file
// goes on (probes/rejoin.h). Done at once, a look reads all that itself, and on a used disk,
// where many walks stop at a block boundary, the looks read the source many times over. So
// the search leaves each look to go on window by window as it reads them: a look tries the
// places that lie in the window the scan has just taken (and in those read ahead of it),
// and is over once it has passed its last one. Meanwhile the hit waits, and with it every
// later hit of its extension, in order, so that their names, the files they lie inside and
// what is told of them are what they would be had the look been made at once; once the
// look is over, its walk is made again with the look's answer, and the hits go on.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "core/host.h"
#include "engine/kind_scan.h"
#include "engine/long_walks.h"
#include "probes/rejoin.h"

namespace vantrelo {

// A hit that waits behind a look, or for its own.
struct WaitingHit {
    KindScan* kind = nullptr;
    std::uint64_t offset = 0;  // the file's start
    std::uint32_t hitIndex = 0;
    // Sized already (by the threads reading ahead); otherwise it is sized when it goes on.
    bool sized = false;
    HitSizing sizing;
    // Its walk's look, while it goes on; null: it has none.
    std::unique_ptr<DeferredLook> look;
    bool lookOver = false;
    // Its walk, gone on apart since it ran long; null: none. It is sized once that is over.
    std::shared_ptr<LongWalk> walk;
};

class PendingLooks {
  public:
    // Whether kind's hits wait, behind a hit of its extension that waits for its look.
    bool Waiting(const KindScan& kind) const;
    // hit waits at the end of its extension's line (at its head, when it goes on from
    // there and leaves a look of its own). A look beyond the most that go on at once goes
    // on to its end now, and a line grown too long has its looks end now.
    void Wait(WaitingHit hit, bool atHead = false);
    // The scan has taken a window (each kind's hit context holds it, and the windows held
    // past it): each look tries the places before until (a source offset), then the hits
    // that no look holds back any more go on, in order. 0: the search goes on; 1: writing
    // failed, reported.
    int Advance(Host& dialog, SearchContext& context, std::uint64_t until);
    // offset, or the start of the first hit that waits when that lies before it: every hit
    // before that has been told.
    std::uint64_t DoneBefore(std::uint64_t offset) const;
    // The read is over: every look goes on to its end, reading what it still needs, and
    // every hit goes on; after a stop, each is told as stopped. 0 or 1 as above.
    int Finish(Host& dialog, SearchContext& context);

  private:
    using Line = std::deque<WaitingHit>;
    void LookOn(WaitingHit& hit, std::uint64_t until);
    int GoOn(Host& dialog, SearchContext& context, Line& line, std::uint64_t until);

    // The waiting hits of each extension, in the order they came.
    std::map<std::string, Line> lines_;
    std::size_t looking_ = 0;
    std::size_t waiting_ = 0;
};

}  // namespace vantrelo
