// What a file's first and last bytes say it holds: a container's signature, a cue sheet,
// raw CD sectors, or none of these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrelo {

enum class Content {
    Plain,
    Ewf,
    EwfLogical,  // an L01 or Lx01: files, not a disk
    Aff,
    Vmdk,
    Vhd,
    Vhdx,
    Qcow,
    CueSheet,
    CdSectors,
};

// How much of a file's start ContentOf looks at, and of its end.
inline constexpr std::size_t kHeadBytes = 8 * 1024;
inline constexpr std::size_t kTailBytes = 512;

// head: the file's first bytes (up to kHeadBytes); tail: its last kTailBytes, when it has
// that many (else tailLength 0).
Content ContentOf(const std::uint8_t* head, std::size_t headLength, const std::uint8_t* tail,
                  std::size_t tailLength, std::uint64_t fileSize);

// Whether 512 bytes are a VHD footer: its cookie and its checksum.
bool IsVhdFooter(const std::uint8_t* footer);

}  // namespace vantrelo
