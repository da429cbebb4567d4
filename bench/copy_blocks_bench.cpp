// vantrelo-copy-blocks-bench: what the size of each copy_file_range call costs when hits are
// copied out, without the search: COUNT hits of HIT bytes, one after another from the start
// of SOURCE, each into a new file of DIRECTORY, in calls of BLOCK bytes (0: the whole hit in
// one call, as cp does). Prints the time for each block size given, median of REPS runs.
//
//   vantrelo-copy-blocks-bench SOURCE DIRECTORY COUNT HIT REPS BLOCK...
//
// Linux only (copy_file_range); DIRECTORY is emptied of the files it writes before each run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "vantrelo-copy-blocks-bench: %s\n", what.c_str());
    std::exit(2);
}

double CopyOut(int source, const std::string& directory, long count, long hit, long block) {
    const auto begin = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        const std::string name = directory + "/copy" + std::to_string(i);
        int output = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (output < 0) Fail("cannot create " + name);
        const long step = block == 0 ? hit : block;
        for (long done = 0; done < hit; done += step) {
            loff_t from = i * hit + done;
            loff_t to = done;
            std::size_t left = static_cast<std::size_t>(std::min(step, hit - done));
            while (left > 0) {
                ssize_t moved = copy_file_range(source, &from, output, &to, left, 0);
                if (moved <= 0) Fail("copy_file_range failed (the source too short?)");
                left -= static_cast<std::size_t>(moved);
            }
        }
        close(output);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    for (long i = 0; i < count; ++i) unlink((directory + "/copy" + std::to_string(i)).c_str());
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) Fail("SOURCE DIRECTORY COUNT HIT REPS BLOCK...");
    const int source = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (source < 0) Fail(std::string("cannot open ") + argv[1]);
    const std::string directory = argv[2];
    const long count = std::atol(argv[3]);
    const long hit = std::atol(argv[4]);
    const int reps = std::atoi(argv[5]);
    if (count < 1 || hit < 1 || reps < 1) Fail("COUNT, HIT and REPS must be positive");
    for (int a = 6; a < argc; ++a) {
        const long block = std::atol(argv[a]);
        std::vector<double> times;
        for (int r = 0; r < reps; ++r)
            times.push_back(CopyOut(source, directory, count, hit, block));
        std::sort(times.begin(), times.end());
        std::printf("%ld hits of %ld bytes in calls of %s: median %.3f s (%.3f to %.3f)\n", count,
                    hit, block == 0 ? "the whole hit" : (std::to_string(block) + " bytes").c_str(),
                    times[times.size() / 2], times.front(), times.back());
    }
    close(source);
    return 0;
}
