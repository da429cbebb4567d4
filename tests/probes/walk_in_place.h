// Walks a file where it lies, without copying it into a source of its own: for the real
// binaries that the walker tests search for stray signatures.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_services.h"
#include "core/path_text.h"
#include "core/scan_window.h"
#include "probes/structure_walkers.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {

// Where a walk at each place of tag in the file at path, its file taken to start distance
// bytes before the tag, finds a file: the starts of those that do not give DoesNotHold.
inline std::vector<std::uint64_t> FilesAtTags(const std::filesystem::path& path,
                                              const std::string& tag, std::uint64_t distance,
                                              StructureWalker walker) {
    std::vector<std::uint64_t> found;
    const Bytes bytes = ReadBytes(path);
    char16_t units[kPathUnits];
    if (!StorePathUnits(path, units)) return found;
    FileHandle file = OpenExistingForReading(units);
    if (!file.IsOpen()) return found;
    auto buffers = std::make_unique<ProbeBuffers>();
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t at = view.find(tag); at != std::string_view::npos;
         at = view.find(tag, at + 1)) {
        if (at < distance) continue;
        HitContext hit;
        hit.source = file;
        hit.sourceSize = bytes.size();
        hit.hitOffset = at - distance;
        hit.buffers = buffers.get();
        WalkReader reader(hit);
        if (walker(reader).status != WalkStatus::DoesNotHold) found.push_back(hit.hitOffset);
    }
    CloseFile(file);
    return found;
}

// Real binaries that hold no picture or module of their own: the command line, whose
// walkers keep the tags as texts, and the C++ library.
inline std::vector<std::filesystem::path> RealBinaries() {
    std::vector<std::filesystem::path> paths = {VANTRELO_CLI};
    for (const char* library : {"/usr/lib/x86_64-linux-gnu/libstdc++.so.6",
                                "/usr/lib/aarch64-linux-gnu/libstdc++.so.6"}) {
        if (std::filesystem::exists(library)) paths.emplace_back(library);
    }
    return paths;
}

}  // namespace vantrelo::testing
