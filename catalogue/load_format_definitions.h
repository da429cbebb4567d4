// Reads the catalogue into FormatTable and the format list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/format_table.h"
#include "core/host.h"

namespace vantrelo {

inline constexpr const char* kCatalogueFileName = "Vantrelo.ini";

// Each name found lives in a block of this many bytes, so it keeps at most 49 characters.
inline constexpr std::size_t kSectionNameBlock = 50;
// The list of section names is read into a buffer of this size: room for the most sections
// the loader reads, each with a name of the longest kept length and its NUL, and the final
// NUL, so that only names longer than a block can cut the list.
inline constexpr std::size_t kSectionNameListBytes =
    static_cast<std::size_t>(kMaxCatalogueSections) * kSectionNameBlock + 1;

// The sections of the last catalogue loaded that did not make it into the list: none when
// leftOut is 0. firstLeftOut is the first such section's name as the file writes it.
struct CatalogueOverflow {
    int kept = 0;
    int leftOut = 0;
    std::string firstLeftOut;
};

// Fills FormatTable and the list, one entry and row per section in file order. When the
// catalogue cannot be loaded it shows "Couldn't load file '<path>'." with no owner window
// and ends the dialog instead.
void LoadFormatDefinitions(Host& dialog, const char* cataloguePath = kCatalogueFileName);

// The message a catalogue that cannot be loaded gives: "Couldn't load file '<path>'.".
std::string CouldNotLoadMessage(const char* cataloguePath);

// What the last LoadFormatDefinitions left out, for the front ends to say so.
CatalogueOverflow LastCatalogueOverflow();

// How the last LoadFormatDefinitions read each value that is not read as written (cut to
// its field, or not the number its key takes), one note per value in file order, for the
// front ends to say so: "[K1] sizeoffset=123 is read as 12: the field holds two digits".
std::vector<std::string> LastCatalogueNotes();

// Splits buffer[0, length) at each separator into new 50-byte blocks stored in names; an
// empty name ends the split, and so does reaching capacity. Returns the count; the caller
// frees the blocks with delete[].
int SplitNullSeparatedList(const char* buffer, std::size_t length, char separator, char** names,
                           int capacity);

}  // namespace vantrelo
