// vantrelo-detected-types: what a walker finds each file to be.
//
//   vantrelo-detected-types WALKER FILE...
//
// Walks each FILE from its first byte with the structure walker WALKER (a name the
// catalogue's `structure` key takes) and prints a line for it: whether the walk held, the
// size it found, the type it names ("-" for none) and the path. bench/office_program_bench.sh
// checks with it that each kind's files name the type their own extension says.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/file_services.h"
#include "core/path_text.h"
#include "core/scan_window.h"
#include "probes/structure_walkers.h"

int main(int argc, char** argv) {
    using namespace vantrelo;
    if (argc < 3) {
        std::fprintf(stderr, "usage: vantrelo-detected-types WALKER FILE...\n");
        return 2;
    }
    const StructureWalker walker = FindStructureWalker(argv[1]);
    if (walker == nullptr) {
        std::fprintf(stderr, "vantrelo-detected-types: no walker '%s'\n", argv[1]);
        return 2;
    }
    auto buffers = std::make_unique<ProbeBuffers>();
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        char16_t units[kPathUnits];
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        FileHandle file;
        if (!error && BytesToPathUnits(argv[i], units, kPathUnits))
            file = OpenExistingForReading(units);
        if (!file.IsOpen()) {
            std::fprintf(stderr, "vantrelo-detected-types: cannot read '%s'\n", argv[i]);
            ++failed;
            continue;
        }
        HitContext hit;
        hit.source = file;
        hit.sourceSize = size;
        hit.buffers = buffers.get();
        WalkReader reader(hit);
        const WalkResult result = walker(reader);
        const char* status = result.status == WalkStatus::Holds      ? "holds"
                             : result.status == WalkStatus::CutAtEnd ? "cut"
                                                                     : "no";
        std::printf("%s\t%llu\t%s\t%s\n", status, static_cast<unsigned long long>(result.size),
                    result.extension != nullptr ? result.extension : "-", argv[i]);
        CloseFile(file);
    }
    return failed == 0 ? 0 : 1;
}
