// The block of the source that the scan is searching, and what a hit hands on.
#pragma once

#include <cstdint>

#include "core/file_services.h"
#include "core/host.h"

namespace vantrelo {

inline constexpr std::uint32_t kWindowSize = 65535;
// The source's own bytes read past a window's data with it: a match test at the window's
// last positions reaches nine bytes into them, as the next window will read them, and a
// walker's first look at a hit near the edge finds its header there without a read of its
// own. Past the end of the source they are 00.
inline constexpr std::uint32_t kWindowLookahead = 512;
// Bytes kept past the look-ahead and cleared with it: the vector search loads whole blocks
// beyond the bytes it tests.
inline constexpr std::uint32_t kWindowPadding = kWindowLookahead + 128;

struct ScanWindow {
    std::uint64_t start = 0;
    std::uint32_t length = kWindowSize;
    // The source's bytes at data: the window's and those of the look-ahead that exist.
    std::uint32_t held = 0;
    alignas(64) std::uint8_t data[kWindowSize + kWindowPadding];
};

// Blocks that the walking size rules read into. They belong to one kind's scan and are
// set up with it, so nothing is allocated per hit.
inline constexpr std::uint32_t kOggPageBufferSize = 66000;
inline constexpr std::uint32_t kStructureBlockSize = 65536;
struct ProbeBuffers {
    std::uint8_t walk[kWindowSize];               // PCX line walk
    std::uint8_t oggPages[kOggPageBufferSize];    // Ogg page walk
    std::uint8_t asf[kWindowSize];                // ASF header search
    std::uint8_t structure[kStructureBlockSize];  // the block a structure walk reads through
    // The end of a file's first piece, kept while a walk looks for its second piece.
    std::uint8_t firstPiece[kStructureBlockSize];
};

// Source bytes already read and held in memory beside a hit's window (the windows the threads
// have read ahead of it), for a walk to take in place of a read of its own.
class HeldBytes {
  public:
    // The bytes held from the source's offset on, and count of them; null where none are.
    virtual const std::uint8_t* At(std::uint64_t offset, std::uint64_t& count) const = 0;

  protected:
    ~HeldBytes() = default;
};

// One hit, as size resolution and the size rules see it. All read-only: nothing a hit
// sets off changes the scan's window, its start or its length.
struct HitContext {
    FileHandle source;
    std::uint64_t sourceSize = 0;
    std::uint64_t hitOffset = 0;
    std::uint64_t windowStart = 0;
    const std::uint8_t* window = nullptr;
    std::uint32_t windowLength = 0;
    // The source's bytes at window: the window's own and those read past it with it. A walk
    // takes its first look there; 0 in tests that hand over no window.
    std::uint32_t windowHeld = 0;
    std::uint32_t hitIndex = 0;
    const char* extension = "";
    bool useBuiltInRule = true;
    std::uint32_t sizeOffset = 0;
    ProbeBuffers* buffers = nullptr;
    // The block a structure walk reads through, when not buffers->structure: walks never
    // interleave on one thread, so the kinds of a search share one and keep no 64 KiB each.
    std::uint8_t* walkBlock = nullptr;
    // The window a structure walk lets run between its blocks; none in tests that need none,
    // nor on the threads that size hits ahead of the scan.
    Host* host = nullptr;
    // The flag a structure walk tests between its blocks; null: the host's, or the program's.
    const StopFlag* stop = nullptr;
    // A structure walk that stops holding at a block boundary may look further on for the
    // block where the file goes on, and join the two pieces where the format proves it.
    bool rejoin = false;
    // Sized by a thread reading ahead of the scan: a walk of several compressed streams
    // back to back gives the first one's end and says that more follow (the scan walks the
    // rest), so that no thread walks a long file again from each of its members.
    bool ahead = false;
    // Windows read past this one and held, whose bytes a structure walk takes from there;
    // null: none.
    const HeldBytes* held = nullptr;
    // How far past the hit a walk may read before it stops, to be walked again elsewhere
    // (engine/long_walks.h); 0: as far as it needs.
    std::uint64_t walkBudget = 0;
};

}  // namespace vantrelo
