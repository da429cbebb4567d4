// A destination that fills up part-way through a search read once for all kinds: the same
// message and end as the per-kind passes, and every file written by then stays, each the
// beginning of what an unhindered search writes under that name.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "faults/mounts.h"
#include "support/search_fixture.h"
#include "support/search_modes.h"

namespace vantrelo::testing {
namespace {

// Builds one file as it lies in the source: two signature bytes, then its whole length as four
// little-endian bytes at offset 2, then filler up to that length. size counts those six bytes too,
// so it must be at least 6, or the resize would cut the header.
Bytes Hit(std::uint8_t first, std::uint8_t second, std::uint32_t size, std::uint8_t filler) {
    Bytes hit = Concat({{first, second}, LittleEndian32(size)});
    hit.resize(size, filler);
    return hit;
}

using OneReadFaultTest = SearchTest;

TEST_F(OneReadFaultTest, AFullDestinationPartWayEndsTheOneReadAsItEndsThePerKindPasses) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") + Section("WAV", "Audio", "57 41", "2") +
                  Section("AU", "Audio", "2E 73", "2"));
    // The five hits come to 630,000 bytes, far over the small mount below. The one at 20000 ends
    // at 90000, inside the first, which runs from 10 to 90010.
    WriteBytes(source, Lay(1200000, {{10, Hit(0x42, 0x4D, 90000, 0x5A)},
                                     {20000, Hit(0x57, 0x41, 70000, 0x6B)},
                                     {300000, Hit(0x2E, 0x73, 120000, 0x7C)},
                                     {500000, Hit(0x42, 0x4D, 150000, 0x1D)},
                                     {800000, Hit(0x57, 0x41, 200000, 0x2E)}}));
    const std::vector<int> rows = {0, 1, 2};
    // This reference run has to come before the mount, while the destination still has room for
    // all five files.
    const std::map<std::string, Bytes> whole =
        RunInMode(host, source, destination, rows, {SearchMode::PerKind}).files;
    ASSERT_EQ(whole.size(), 5u);

    // 256k is 262,144 bytes. Taken in source order, the first two hits need 160,000 and fit, while
    // the third would bring the total to 280,000. Hence at least two files are expected below.
    Mount small = Mount::Tmpfs(destination, "size=256k");
    if (!small.SkipReason().empty()) GTEST_SKIP() << small.SkipReason();
    ModeRun perKind = RunInMode(host, source, destination, rows, {SearchMode::PerKind});
    ASSERT_EQ(perKind.result.outcome, SearchOutcome::Failed);
    ASSERT_EQ(perKind.messages, std::vector<std::string>{kNotEnoughFreeSpace});
    for (bool fallback : {false, true}) {
        for (bool wantsBytes : {false, true}) {
            SCOPED_TRACE(std::to_string(fallback) + std::to_string(wantsBytes));
            ModeRun oneRead = RunInMode(host, source, destination, rows,
                                        {SearchMode::OneRead, fallback, false, wantsBytes});
            EXPECT_EQ(oneRead.result.outcome, SearchOutcome::Failed);
            EXPECT_EQ(oneRead.messages, perKind.messages);
            EXPECT_EQ(oneRead.result.message, kNotEnoughFreeSpace);
            EXPECT_GE(oneRead.files.size(), 2u);
            for (const auto& [name, bytes] : oneRead.files) {
                SCOPED_TRACE(name);
                ASSERT_EQ(whole.count(name), 1u);
                const Bytes& all = whole.at(name);
                // Checked before std::equal, which takes no end for the second range and would
                // read past a shorter one.
                ASSERT_LE(bytes.size(), all.size());
                EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), all.begin()));
            }
        }
    }
}

}  // namespace
}  // namespace vantrelo::testing
