// Whether a JPEG file's picture decodes, by libjpeg-turbo's verdict: the file is decoded
// as the walk reads it (both pieces of a file in two), at an eighth of its size, to the
// end of its picture, and the decoder's first complaint is kept with the byte it had read
// to. A build without the library checks nothing.
#pragma once

#include <cstdint>
#include <string>

#include "probes/walk_reader.h"

namespace vantrelo {

// True where this build decodes JPEG files.
bool CanDecodeJpeg();

// Decodes the first size bytes of the file the reader reads. NotChecked where the build,
// the file's coding process (lossless, 12-bit, arithmetic where left out) or the memory it
// would take does not let it be decoded, or the search was asked to stop.
DecodeCheck DecodeJpeg(WalkReader& reader, std::uint64_t size);

// The decoder's words for a complaint, e.g. "Corrupt JPEG data: premature end of data
// segment"; empty for a check that found none.
std::string DecodeComplaintText(const DecodeCheck& check);

}  // namespace vantrelo
