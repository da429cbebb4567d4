// A file given as the catalogue that is plainly something else (a directory, a pipe, a
// device, a picture, an archive, an empty or section-less text, a text too large for one)
// would list junk, nothing or wait for ever; the command line says so instead, and the
// desktop program says why a catalogue it cannot read is none.
#pragma once

#include <string>

namespace vantrelo {

// Empty when path looks like a catalogue or cannot be opened (the loader reports that);
// otherwise why it is not one.
std::string WhyNotACatalogue(const std::string& path);

// The part of that for which no catalogue can be read at all: no file (a directory, a pipe,
// a device, a socket), or one too large. Empty otherwise.
std::string WhyNoCatalogueIsRead(const std::string& path);

}  // namespace vantrelo
