// What the source tests share: a disk image laid out of real media files, the shipped
// catalogue's search of it as vantrelo-cli lists it, and the tools that make containers.
#pragma once

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {

inline const std::filesystem::path kMediaFixtures =
    std::filesystem::path(VANTRELO_FIXTURES) / "media";

// The real media files of the fixtures (every kind the shipped catalogue walks), three
// times, each after a gap of zeros or of random bytes (which no container can squeeze), up
// to a multiple of MiB (some 5 MiB). The same bytes on every run.
inline Bytes DiskOfMedia(std::uint32_t seed = 26) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kMediaFixtures)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".sh" && extension != ".tar") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::mt19937 random(seed);
    Bytes disk;
    for (int round = 0; round < 3; ++round) {
        for (const auto& file : files) {
            const std::size_t gap = 1000 + random() % 150000;
            const bool zeros = random() % 2 == 0;
            for (std::size_t i = 0; i < gap; ++i) {
                disk.push_back(zeros ? 0 : static_cast<std::uint8_t>(random()));
            }
            const Bytes bytes = ReadBytes(file);
            disk.insert(disk.end(), bytes.begin(), bytes.end());
        }
    }
    disk.resize((disk.size() + (1 << 20) - 1) / (1 << 20) * (1 << 20), 0);
    return disk;
}

// vantrelo-cli with the shipped catalogue.
inline ProgramResult Cli(std::vector<std::string> args, const std::string& cwd = {}) {
    args.insert(args.begin(), {"--catalogue", VANTRELO_SHIPPED_CATALOGUE});
    return RunProgram(VANTRELO_CLI, args, cwd);
}

// Every hit of every kind, as a dry run lists it (offset, kind, size, name), with the
// closing lines.
inline ProgramResult Listing(const std::filesystem::path& source,
                             std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--all", "--dry-run"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(source.string());
    args.push_back((source.parent_path() / "never-made").string());
    return Cli(args);
}

#ifndef _WIN32
// A command line run by the shell, for the tools that make containers.
inline ProgramResult Shell(const std::string& command, const std::string& cwd = {}) {
    return RunProgram("/bin/sh", {"-c", command}, cwd);
}

inline bool Have(const std::string& tool) {
    return Shell("command -v " + tool + " >/dev/null 2>&1").exitCode == 0;
}
#endif

}  // namespace vantrelo::testing
