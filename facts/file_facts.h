// What a file says of itself: its picture size, its length in time, its own name and its
// date, where its format stores them. Read from the file's bytes once its size is known,
// cheaply (headers, and a look at its end where the format keeps things there); never more
// than that, and nothing of it changes the file or its name.
#pragma once

#include <cstdint>
#include <string>

#include "facts/file_date.h"
#include "probes/walk_reader.h"

namespace vantrelo {

struct FileFacts {
    // The picture's size in pixels (a movie's, from its first video track); 0: not stored.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The length in seconds; below 0: not stored.
    double durationSeconds = -1;
    // The name the file gives itself (gzip's file name, a document's title), as UTF-8.
    std::string ownName;
    FileDate date;
    // Where the date came from ("EXIF DateTimeOriginal", "gzip MTIME", ...); null: none.
    const char* dateFrom = nullptr;
};

// The facts of the file of size bytes that the reader reads from its start; extension names
// what it was found as (for the formats without a signature of their own: tga, pcx, mp3).
FileFacts ReadFileFacts(WalkReader& reader, std::uint64_t size, const char* extension);

}  // namespace vantrelo
