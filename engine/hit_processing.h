// What a search does with each hit: pass over it, size it, name it and write it, or hold it
// until the read is over.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/host.h"
#include "engine/kind_scan.h"
#include "engine/long_walks.h"

namespace vantrelo {

// Handles the hit at p of kind's window (kind.hit holds the window), sized already when
// sized is given; look: the look for a second piece its walk left (it then waits for it);
// walk: its walk, gone on apart since it ran long (it then waits for that).
// 0: the scan goes on; 1: writing failed, reported, and the search must stop.
int ProcessHit(Host& dialog, KindScan& kind, std::uint32_t p, const HitSizing* sized,
               SearchContext& context, std::unique_ptr<DeferredLook> look = nullptr,
               std::shared_ptr<LongWalk> walk = nullptr);

// What a walk gone on apart came to, once it is over (the window runs meanwhile, so that
// Cancel is heard), its failed reads added to the search's.
HitSizing TakeLongWalk(Host& dialog, LongWalk& walk, SearchContext& context);

// The same for the hit whose file starts at offset, hitIndex into kind.hit's window (or
// none), one that goes on from the head of its line of waiting hits when fromLine (a look or
// walk it leaves keeps it there).
int ProcessHitAt(Host& dialog, KindScan& kind, std::uint64_t offset, std::uint32_t hitIndex,
                 const HitSizing* sized, SearchContext& context, std::unique_ptr<DeferredLook> look,
                 bool fromLine, std::shared_ptr<LongWalk> walk = nullptr);

// Tells the observer that the hit at offset was not handled: the search was asked to stop.
void TellStopped(const KindScan& kind, std::uint64_t offset, HitSizing sizing,
                 SearchContext& context);

// Makes sure the folder for extension's files (SearchContext::byKind) is a folder of its
// own in the destination: made when nothing stands there and create is set, refused when a
// link or anything but a folder does, or when the name can be no folder's (failure reported,
// FailedStep::KindFolder). 0: it is, or may be made; 1: the search must stop.
int PrepareKindFolder(Host& dialog, SearchContext& context, const char* extension, bool create);

// Names and writes the hits held until the read was over, kind by kind in row order, each
// kind's in offset order. After a stop the rest are told as stopped. 0 or 1 as above.
int WriteHeldHits(Host& dialog, std::vector<KindScan>& kinds, SearchContext& context);

}  // namespace vantrelo
