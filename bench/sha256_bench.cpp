// vantrelo-sha256-bench: the SHA-256 that the reports (--report, --dfxml) take while
// copying, alone.
//
//   vantrelo-sha256-bench [MIB [REPS]]
//       Hashes MIB mebibytes (default 1024) of pseudo-random data in the copy's
//       65,535-byte blocks through the reports' hashing, REPS times (default 7), and
//       prints the median time and throughput, beside a plain pass over the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "cli/json_report.h"
#include "cli/report_fan_out.h"
#include "engine/search_observer.h"

namespace {

// Takes its own copy, so sorting leaves the caller's run order alone. Needs at least one value; an
// even count yields the upper of the two middle values, so 4 runs give the third smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const int reps = argc > 2 ? std::atoi(argv[2]) : 7;
    std::vector<std::uint8_t> data(mib << 20);
    // The fixed seed gives the same data on every run, so timings of separate runs compare.
    std::mt19937_64 random(7);
    // The size is a whole number of MiB, so steps of 8 fill it with no tail left over.
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
        std::uint64_t value = random();
        for (int k = 0; k < 8; ++k)
            data[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    }
    constexpr std::size_t kBlock = 65535;
    std::vector<double> hashing;
    std::vector<double> plain;
    std::uint64_t sink = 0;
    std::FILE* null = std::fopen("/dev/null", "wb");
    for (int rep = 0; rep < reps; ++rep) {
        auto start = std::chrono::steady_clock::now();
        std::uint64_t sum = 0;
        for (std::size_t at = 0; at < data.size(); at += kBlock) {
            std::size_t count = std::min(kBlock, data.size() - at);
            // One byte per 64 is enough to pull in each cache line: a full block takes 1024 reads,
            // the last at offset 65,472.
            for (std::size_t i = 0; i < count; i += 64) sum += data[at + i];
        }
        // Printed at the end, so the compiler cannot drop the plain pass as unused work.
        sink += sum;
        plain.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        vantrelo::JsonReport json(null, false);
        vantrelo::ReportFanOut report;
        report.Add(&json);
        vantrelo::SearchDescription search;
        report.Begin(search);
        // The clock restarts only here, which keeps building the report and Begin out of the
        // hashing time.
        start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < data.size(); at += kBlock) {
            report.OnBytes(data.data() + at, std::min(kBlock, data.size() - at));
        }
        // Reported before the clock stops, so the work OnHit does counts as hashing time.
        vantrelo::HitRecord hit;
        hit.written = true;
        hit.bytesWritten = data.size();
        report.OnHit(hit);
        hashing.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::fclose(null);
    const double bytes = static_cast<double>(data.size());
    const double hashTime = Median(hashing);
    // Size is in binary MiB but throughput in decimal GB: 1024 MiB in 0.5 s prints 2.15 GB/s.
    std::printf("SHA-256 of %zu MiB in 65,535-byte blocks: median %.3f s, %.2f GB/s (%d runs)\n",
                mib, hashTime, bytes / hashTime / 1e9, reps);
    std::printf("Plain pass touching each cache line: median %.3f s (checksum %llu)\n",
                Median(plain), static_cast<unsigned long long>(sink & 0xFF));
    return 0;
}
