// vantrelo-rejoin-bench: what looking for a file's second piece costs, failed and joined.
//
//   vantrelo-rejoin-bench FIXTURES_DIR WORK_FILE [RUNS [JPEG_DIR]]
//
// For the Ogg, the PNG and two JPEG fixtures of FIXTURES_DIR (tests/fixtures/walkers/rejoin),
// cut at a block boundary inside its data, in 512-byte and in 4 KiB blocks: writes WORK_FILE with the
// first piece, random bytes, and (for a join) the rest of the file after a gap of 1, 64,
// 1,024 or 16,384 blocks, then 72 MiB of random bytes, page-cached. Walks the hit RUNS times
// (default 5) with rejoining and without, and prints the median time of each, the bytes the
// walk read, the places tried, how many of them got as far as a checksum, and the expected
// false matches: one CRC-32 (2^-32) per place checked for PNG, at least two (2^-64) for Ogg
// (JPEG has no checksum: "-"). Last, a failed JPEG look with another picture's data after
// the first piece, which its budget for the file ends; and, given JPEG_DIR, what telling
// whether each of its JPEG files decodes costs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/file_services.h"
#include "core/path_text.h"
#include "core/scan_window.h"
#include "probes/jpeg_decode.h"
#include "probes/jpeg_reading.h"
#include "probes/structure_walkers.h"

namespace {

using namespace vantrelo;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Random(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

struct Timed {
    double milliseconds = 0;
    WalkResult walked;
    std::uint64_t bytesRead = 0;
};

Timed Walk(const char* path, std::uint64_t hitOffset, StructureWalker walker, bool rejoin, int runs,
           ProbeBuffers& buffers) {
    char16_t units[kPathUnits];
    BytesToPathUnits(path, units, kPathUnits);
    FileHandle source = OpenExistingForReading(units);
    HitContext hit;
    hit.source = source;
    hit.sourceSize = GetFileSize64(source);
    hit.hitOffset = hitOffset;
    hit.buffers = &buffers;
    hit.rejoin = rejoin;
    std::vector<double> times;
    Timed timed;
    for (int run = 0; run < runs; ++run) {
        const ReadCount before = ReadsSoFar();
        const auto start = std::chrono::steady_clock::now();
        WalkReader reader(hit);
        timed.walked = walker(reader);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        timed.bytesRead = ReadsSoFar().bytes - before.bytes;
    }
    CloseFile(source);
    std::sort(times.begin(), times.end());
    timed.milliseconds = times[times.size() / 2];
    return timed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vantrelo-rejoin-bench FIXTURES_DIR WORK_FILE [RUNS [JPEG_DIR]]\n");
        return 2;
    }
    const std::filesystem::path fixtures = argv[1];
    const char* work = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    auto* buffers = static_cast<ProbeBuffers*>(std::calloc(1, sizeof(ProbeBuffers)));
    const Bytes tail = Random(72u << 20, 9);
    constexpr std::uint64_t kLead = 4096;

    std::printf("%-12s %5s %7s %10s %10s %12s %7s %7s %5s %10s\n", "file", "block", "gap",
                "off (ms)", "on (ms)", "read (MiB)", "tried", "checked", "held", "false");
    struct Format {
        const char* name;
        StructureWalker walker;
        int crcs;  // CRC-32 values a false place must match, at the least
    };
    // JPEG has no checksum: a place is proven by decoding it (crcs 0).
    for (const Format& format : {Format{"boundary.ogg", WalkOgg, 2}, Format{"boundary.png", WalkPng, 1},
                                 Format{"baseline.jpg", WalkJpeg, 0}, Format{"restart.jpg", WalkJpeg, 0}}) {
        const Bytes file = ReadAll(fixtures / format.name);
        for (std::size_t block : {std::size_t{512}, std::size_t{4096}}) {
            // A cut inside the data, past the file's middle.
            const std::size_t cut = (file.size() / 2 / block + 1) * block;
            for (std::int64_t gap : {-1L, 1L, 64L, 1024L, 16384L}) {
                if (gap > 1024 && block == 512) continue;  // past 8 MiB in 512-byte blocks
                Bytes source = Random(kLead, 1);
                source.insert(source.end(), file.begin(), file.begin() + static_cast<long>(cut));
                if (gap > 0) {
                    const Bytes filler = Random(static_cast<std::size_t>(gap) * block, 2);
                    source.insert(source.end(), filler.begin(), filler.end());
                    source.insert(source.end(), file.begin() + static_cast<long>(cut), file.end());
                }
                source.insert(source.end(), tail.begin(), tail.end());
                std::ofstream(work, std::ios::binary)
                    .write(reinterpret_cast<const char*>(source.data()),
                           static_cast<std::streamsize>(source.size()));
                const Timed off = Walk(work, kLead, format.walker, false, runs, *buffers);
                const Timed on = Walk(work, kLead, format.walker, true, runs, *buffers);
                const bool right = gap < 0 ? on.walked.joinAt == 0
                                           : on.walked.size == file.size() && on.walked.joinAt == cut;
                double falseMatches = on.walked.joinsChecked;
                for (int k = 0; k < format.crcs; ++k) falseMatches /= 4294967296.0;
                char chance[16] = "-";
                if (format.crcs > 0) std::snprintf(chance, sizeof chance, "%.1e", falseMatches);
                std::printf("%-12s %5zu %7s %10.3f %10.3f %12.2f %7u %7u %5u %10s%s\n", format.name,
                            block, gap < 0 ? "none" : std::to_string(gap).c_str(), off.milliseconds,
                            on.milliseconds, static_cast<double>(on.bytesRead) / (1 << 20),
                            on.walked.joinsTried, on.walked.joinsChecked, on.walked.joinsHeld,
                            chance, right ? "" : "  WRONG");
            }
        }
    }
    // The worst a failed JPEG look meets: 72 MiB of another picture's data of the same writer
    // and tables after the first piece, which every place's first bytes look like, so that
    // places are decoded until the time for the file is up.
    {
        const Bytes file = ReadAll(fixtures / "baseline.jpg");
        const Bytes other = ReadAll(fixtures / "decoy.jpg");
        const std::size_t cut = (file.size() / 2 / 4096 + 1) * 4096;
        Bytes source = Random(kLead, 1);
        source.insert(source.end(), file.begin(), file.begin() + static_cast<long>(cut));
        while (source.size() < (72u << 20)) source.insert(source.end(), other.begin() + 1024, other.end());
        std::ofstream(work, std::ios::binary)
            .write(reinterpret_cast<const char*>(source.data()), static_cast<std::streamsize>(source.size()));
        const Timed off = Walk(work, kLead, WalkJpeg, false, runs, *buffers);
        const Timed on = Walk(work, kLead, WalkJpeg, true, runs, *buffers);
        std::printf("%-12s %5s %7s %10.3f %10.3f %12.2f %7u %7u %5u %10s%s  (the rest: another picture's data)\n",
                    "baseline.jpg", "any", "none", off.milliseconds, on.milliseconds,
                    static_cast<double>(on.bytesRead) / (1 << 20), on.walked.joinsTried, on.walked.joinsChecked,
                    on.walked.joinsHeld, "-", on.walked.joinAt == 0 ? "" : "  WRONG");
    }
    // What deciding whether a JPEG file decodes costs: libjpeg-turbo's decoding at an eighth
    // of the size, and the checking decoder's reading, of every .jpg of JPEG_DIR.
    if (argc > 4) {
        double decoding = 0;
        double reading = 0;
        std::uint64_t bytes = 0;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(argv[4])) {
            if (entry.path().extension() != ".jpg") continue;
            char16_t units[kPathUnits];
            BytesToPathUnits(entry.path().string().c_str(), units, kPathUnits);
            FileHandle source = OpenExistingForReading(units);
            HitContext hit;
            hit.source = source;
            hit.sourceSize = GetFileSize64(source);
            hit.buffers = buffers;
            auto start = std::chrono::steady_clock::now();
            WalkReader decoder(hit);
            DecodeJpeg(decoder, hit.sourceSize);
            auto middle = std::chrono::steady_clock::now();
            WalkReader checker(hit);
            jpeg::JpegReading read;
            jpeg::ReadFromStart(checker, hit.sourceSize, read);
            const auto end = std::chrono::steady_clock::now();
            decoding += std::chrono::duration<double>(middle - start).count();
            reading += std::chrono::duration<double>(end - middle).count();
            bytes += hit.sourceSize;
            ++files;
            CloseFile(source);
        }
        std::printf("\n%d JPEG files, %.1f MB: libjpeg-turbo's verdict %.0f MB/s (%.2f ms a file), "
                    "the checking decoder %.0f MB/s\n",
                    files, static_cast<double>(bytes) / 1e6, static_cast<double>(bytes) / 1e6 / decoding,
                    1000 * decoding / std::max(files, 1), static_cast<double>(bytes) / 1e6 / reading);
    }
    std::filesystem::remove(work);
    std::free(buffers);
    return 0;
}
