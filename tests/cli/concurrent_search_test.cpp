// Two searches into one destination at once: each creates its files only where no file of
// the name is yet, so both keep every file, and each report describes the files it wrote.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

TEST(ConcurrentSearchTest, TwoSearchesIntoOneDestinationKeepEveryFileOfBoth) {
    TempDir dir;
    // 2,000 real bitmaps, each made different by the last byte of its pixels, so that a
    // file tells which hit it came from.
    const Bytes tiny = ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "engine/tiny.bmp");
    ASSERT_FALSE(tiny.empty());
    constexpr int kBitmaps = 2000;
    Bytes source;
    for (int i = 0; i < kBitmaps; ++i) {
        Bytes bitmap = tiny;
        const Bytes number = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        std::copy(number.begin(), number.end(), bitmap.end() - 2);
        source.insert(source.end(), bitmap.begin(), bitmap.end());
        source.resize(source.size() + 50, 0x11);
    }
    WriteBytes(dir / "source.bin", source);
    const std::filesystem::path destination = dir / "out";
    std::filesystem::create_directory(destination);

    ProgramResult runs[2];
    std::thread searches[2];
    for (int r = 0; r < 2; ++r) {
        searches[r] = std::thread([&, r] {
            runs[r] = RunProgram(VANTRELO_CLI,
                                 {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds", "bmp",
                                  "--report", (dir / ("report" + std::to_string(r))).string(),
                                  (dir / "source.bin").string(), destination.string()});
        });
    }
    for (std::thread& search : searches) search.join();

    std::set<std::string> told;
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(runs[r].exitCode, 0) << runs[r].err;
        EXPECT_EQ(runs[r].out, "Operation finished.\nFound: 2000 file(s).\n");
        std::ifstream report(dir / ("report" + std::to_string(r)));
        int written = 0;
        for (std::string line; std::getline(report, line);) {
            const nlohmann::json record = nlohmann::json::parse(line);
            if (record["type"] != "hit" || !record["written"].get<bool>()) continue;
            ++written;
            const std::string path = record["path"];
            EXPECT_TRUE(told.insert(path).second) << path << " is in both reports";
            // The file holds what this search copied from the offset it names.
            const auto offset = record["offset"].get<std::size_t>();
            EXPECT_EQ(ReadBytes(path),
                      Bytes(source.begin() + static_cast<long>(offset),
                            source.begin() + static_cast<long>(offset + tiny.size())))
                << path;
        }
        EXPECT_EQ(written, kBitmaps);
    }
    EXPECT_EQ(ListNames(destination).size(), 2u * kBitmaps);
    EXPECT_EQ(told.size(), 2u * kBitmaps);
}

}  // namespace
}  // namespace vantrelo::testing
