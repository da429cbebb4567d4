// Before a report is opened, the paths to be written are compared with every file the
// program reads and with each other, so that no swapped argument writes a report over the
// source or the catalogue.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrelo {

// A path as the user gave it, and what it is to the program as a message names it
// ("SOURCE", "the catalogue", "--report").
struct NamedPath {
    std::string what;
    std::string path;  // UTF-8 (on Linux, the file system's bytes)
};

struct PathClash {
    NamedPath written;  // the path that would be written
    NamedPath other;    // the one it names too
};

// The first of writes that names the same file as one of kept or as an earlier one of
// writes: the same file after links, or, for a file not there yet, the same name in the
// same directory. A path whose file cannot be told (its directory is missing) clashes with
// nothing: opening it fails anyway.
std::optional<PathClash> FindPathClash(const std::vector<NamedPath>& kept,
                                       const std::vector<NamedPath>& writes);

}  // namespace vantrelo
