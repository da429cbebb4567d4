// vantrelo-tag-walk: a structure walker over every place a tag occurs, with the file taken
// to start a fixed distance before the tag.
//
//   vantrelo-tag-walk WALKER DISTANCE TAG[,TAG...] SOURCE
//
// Tracker modules keep their tag inside the file (a mod's at 1080, an s3m's at 44), which
// no catalogue row can say yet. This walks each such place as a search would walk a hit
// whose file starts DISTANCE bytes before its signature, and prints one line per place:
// the file's start, and the size or why there is none. On stderr: the places, the files,
// and the time per place, the tag search included. With DISTANCE 0 it sizes any kind
// whose tag starts its files (psd, ico, it), the same way. A tag written hex:HEXDIGITS is
// given by its bytes.
#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_services.h"
#include "core/path_text.h"
#include "core/scan_window.h"
#include "probes/structure_walkers.h"

namespace {

using namespace vantrelo;

// A tag as given, or its bytes in hexadecimal after "hex:" (00000100 for an icon's).
std::string TagBytes(const std::string& text) {
    if (text.rfind("hex:", 0) != 0) return text;
    std::string bytes;
    for (std::size_t k = 4; k + 1 < text.size(); k += 2) {
        bytes.push_back(static_cast<char>(std::stoul(text.substr(k, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<std::string> SplitTags(const std::string& list) {
    std::vector<std::string> tags;
    std::size_t start = 0;
    for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos;
         start = comma + 1) {
        tags.push_back(TagBytes(list.substr(start, comma - start)));
    }
    tags.push_back(TagBytes(list.substr(start)));
    return tags;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: vantrelo-tag-walk WALKER DISTANCE TAG[,TAG...] SOURCE\n", stderr);
        return 2;
    }
    const StructureWalker walker = FindStructureWalker(argv[1]);
    if (walker == nullptr) {
        std::fprintf(stderr, "vantrelo-tag-walk: no walker '%s'\n", argv[1]);
        return 2;
    }
    const std::uint64_t distance = std::stoull(argv[2]);
    const std::vector<std::string> tags = SplitTags(argv[3]);
    char16_t path[kPathUnits];
    BytesToPathUnits(argv[4], path, kPathUnits);
    FileHandle source = OpenExistingForReading(path);
    if (!source.IsOpen()) {
        std::fprintf(stderr, "vantrelo-tag-walk: cannot read '%s'\n", argv[4]);
        return 1;
    }
    const std::uint64_t size = GetFileSize64(source);
    if (size == 0) return 0;
    auto* mapped =
        static_cast<const char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, source.fd, 0));
    if (mapped == MAP_FAILED) return 1;
    const std::string_view bytes(mapped, size);

    auto buffers = std::make_unique<ProbeBuffers>();
    long places = 0;
    long files = 0;
    const auto start = std::chrono::steady_clock::now();
    // Each tag's next place; the nearest is walked next, so files come in source order.
    std::vector<std::size_t> next(tags.size());
    for (std::size_t t = 0; t < tags.size(); ++t) next[t] = bytes.find(tags[t]);
    for (;;) {
        std::size_t t = 0;
        for (std::size_t k = 1; k < tags.size(); ++k) {
            if (next[k] < next[t]) t = k;
        }
        const std::size_t at = next[t];
        if (at == std::string_view::npos) break;
        next[t] = bytes.find(tags[t], at + 1);
        if (at < distance) continue;
        ++places;
        HitContext hit;
        hit.source = source;
        hit.sourceSize = size;
        hit.hitOffset = at - distance;
        hit.buffers = buffers.get();
        WalkReader reader(hit);
        const WalkResult result = walker(reader);
        if (result.status == WalkStatus::DoesNotHold) {
            std::printf("%llu\tno file\n", static_cast<unsigned long long>(hit.hitOffset));
            continue;
        }
        ++files;
        std::printf("%llu\t%llu%s\n", static_cast<unsigned long long>(hit.hitOffset),
                    static_cast<unsigned long long>(result.size),
                    result.status == WalkStatus::CutAtEnd ? "\tcut" : "");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s: %ld places, %ld files, %.2f us a place, %.0f MB/s\n", argv[1], places,
                 files, places > 0 ? 1e6 * seconds / double(places) : 0.0,
                 double(size) / 1e6 / seconds);
    munmap(const_cast<char*>(mapped), size);
    CloseFile(source);
    return 0;
}
