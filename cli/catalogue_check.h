// A file given as the catalogue that is plainly something else (a directory, a pipe, a
// device, a picture, an archive, an empty or section-less text, a text too large for one)
// would list junk, nothing or wait for ever; the command line says so instead.
#pragma once

#include <string>

namespace vantrelo {

// Empty when path looks like a catalogue or cannot be opened (the loader reports that);
// otherwise why it is not one.
std::string WhyNotACatalogue(const std::string& path);

}  // namespace vantrelo
