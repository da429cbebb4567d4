// Cue sheets: the text that says which BIN files hold a CD's tracks, each track's sector
// layout and where in its file it begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrelo {

// How a track's sectors are stored in its file.
enum class TrackMode {
    Audio,      // AUDIO: 2,352 bytes of sound a sector
    Mode1Raw,   // MODE1/2352: sync, header, 2,048 bytes of data, error codes
    Mode2Raw,   // MODE2/2352 (and CDI/2352): sync, header, subheader, Form 1 or Form 2 data
    Mode2Bare,  // MODE2/2336 (and CDI/2336): the same without sync and header
    Cooked,     // MODE1/2048, MODE2/2048: the data alone
};

std::uint32_t SectorBytesOf(TrackMode mode);
const char* TrackModeText(TrackMode mode);

struct CueTrack {
    int number = 0;
    TrackMode mode = TrackMode::Mode1Raw;
    // The sector of its file where it begins: its first INDEX (00, the pregap, when given).
    std::uint64_t firstSector = 0;
};

struct CueFile {
    std::string name;  // as the sheet gives it
    std::vector<CueTrack> tracks;
};

struct CueSheet {
    std::vector<CueFile> files;
};

// Whether the start of a file is a cue sheet's: text whose first statement is one a cue
// sheet begins with, with FILE and TRACK statements in it.
bool LooksLikeCueSheet(const std::uint8_t* head, std::size_t length, std::uint64_t fileSize);

// Reads a cue sheet. Returns an empty text, or what is wrong with it.
std::string ParseCueSheet(const std::string& text, CueSheet& sheet);

// The most bytes a cue sheet is read up to; a larger file is none.
inline constexpr std::uint64_t kLargestCueSheet = 256 * 1024;

}  // namespace vantrelo
