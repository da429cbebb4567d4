// A file given as the catalogue that is plainly something else (a picture, an archive, an
// empty or section-less text) would list junk or nothing; the command line says so instead.
#pragma once

#include <string>

namespace vantrelo {

// Empty when path looks like a catalogue or cannot be opened (the loader reports that);
// otherwise why it is not one.
std::string WhyNotACatalogue(const std::string& path);

}  // namespace vantrelo
