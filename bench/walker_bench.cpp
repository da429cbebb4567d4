// vantrelo-walker-bench: what sizing costs per hit, walked and estimated.
//
//   vantrelo-walker-bench CATALOGUE FILES_DIR MEGABYTES
//
// For every kind of CATALOGUE that names a structure, lays the real files of FILES_DIR with
// that kind's extension one after another (with a few random bytes between them) into a
// source of MEGABYTES, page-cached, and runs a dry search of that kind alone twice: walked,
// and with the structure taken away (the estimate or size field of the same row). Prints the
// hits, the files each gives, and the time per hit, the signature search included.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/format_table.h"
#include "catalogue/load_format_definitions.h"
#include "core/ascii.h"
#include "core/globals.h"
#include "core/host.h"
#include "core/path_text.h"
#include "engine/search_request.h"
#include "quiet_host.h"

namespace {

using namespace vantrelo;

using bench::QuietHost;

class Counter final : public SearchObserver {
  public:
    void OnHit(const HitRecord& hit) override {
        ++hits;
        if (hit.written) ++files;
    }
    long hits = 0;
    long files = 0;
};

std::string Lower(std::string text) {
    for (char& c : text) c = vantrelo::LowerAscii(c);
    return text;
}

// The file-name extensions that hold a kind's files.
bool Holds(const std::string& kind, const std::string& extension) {
    if (kind == extension) return true;
    const char* const aliases[][2] = {
        {"jpg", "jpeg"}, {"tif", "tiff"}, {"aif", "aiff"}, {"aif", "aifc"}, {"mid", "midi"}};
    for (const auto& alias : aliases) {
        if (kind == alias[0] && extension == alias[1]) return true;
    }
    return false;
}

std::vector<std::string> FilesOfKind(const std::string& dir, const std::string& kind) {
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = Lower(entry.path().extension().string());
        if (ext.empty() || !Holds(kind, ext.substr(1))) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return contents;
}

double Search(QuietHost& host, int row, const char16_t* source, const char16_t* destination,
              Counter& counter) {
    SearchRequest request;
    request.sourcePath = source;
    request.destinationPath = destination;
    request.rows = {row};
    request.dryRun = true;
    request.observer = &counter;
    g_stopRequested = 0;
    auto start = std::chrono::steady_clock::now();
    RunSearch(host, request);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: vantrelo-walker-bench CATALOGUE FILES_DIR MEGABYTES\n", stderr);
        return 2;
    }
    QuietHost host("vantrelo-walker-bench");
    LoadFormatDefinitions(host, argv[1]);
    const std::uint64_t size = std::stoull(argv[3]) * 1000000ull;
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / "vantrelo-walker-bench";
    std::filesystem::create_directories(work);
    const std::string sourceName = (work / "source.bin").string();
    char16_t source[kPathUnits];
    char16_t destination[kPathUnits];
    BytesToPathUnits(sourceName.c_str(), source, kPathUnits);
    BytesToPathUnits(work.string().c_str(), destination, kPathUnits);

    std::printf("%-5s %-8s %8s %8s %10s %10s %8s %10s\n", "kind", "walker", "hits", "files",
                "us/hit", "MB/s", "files*", "us/hit*");
    std::mt19937 random(7);
    for (int row = 0; row < host.rows; ++row) {
        FormatDefinition& entry = FormatTable[row];
        if (entry.structure[0] == '\0') continue;
        const std::string kind = Lower(entry.extension);
        std::vector<std::string> files = FilesOfKind(argv[2], kind);
        if (files.empty()) continue;
        {
            std::ofstream out(sourceName, std::ios::binary | std::ios::trunc);
            std::uint64_t laid = 0;
            for (std::size_t i = 0; laid < size; ++i) {
                const std::string& file = files[i % files.size()];
                std::string gap(random() % 512, '\0');
                for (char& c : gap) c = static_cast<char>(random());
                out << gap << file;
                laid += gap.size() + file.size();
            }
        }
        Counter walked;
        Search(host, row, source, destination, walked);  // warms the page cache
        walked = Counter{};
        double walkedSeconds = Search(host, row, source, destination, walked);
        char structure[kStructureWidth];
        std::memcpy(structure, entry.structure, sizeof structure);
        entry.structure[0] = '\0';
        Counter estimated;
        double estimatedSeconds = Search(host, row, source, destination, estimated);
        std::memcpy(entry.structure, structure, sizeof structure);
        auto perHit = [](double seconds, long hits) {
            return hits > 0 ? 1e6 * seconds / double(hits) : 0.0;
        };
        std::printf("%-5s %-8s %8ld %8ld %10.2f %10.0f %8ld %10.2f\n", kind.c_str(), structure,
                    walked.hits, walked.files, perHit(walkedSeconds, walked.hits),
                    double(size) / 1e6 / walkedSeconds, estimated.files,
                    perHit(estimatedSeconds, estimated.hits));
    }
    std::filesystem::remove(sourceName);
    std::puts("(* the same row with its estimate or size field instead of the structure)");
    return 0;
}
