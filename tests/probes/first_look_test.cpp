// A walker's first look refuses only what its walk refuses, since the search drops the hits
// it refuses without walking them: every real file of its kinds passes it, and every copy it
// refuses (real files with a byte of their first look changed, stray headers of real
// binaries, random bytes after the signature) is refused by the walk too.
#include <gtest/gtest.h>

#include <random>

#include "probe_hit.h"
#include "probes/first_look.h"
#include "walker_fixtures.h"

namespace vantrelo::testing {
namespace {

struct LookCase {
    const char* group;
    const char* fixture;
    StructureWalker walker;
    // A row's signature, as its first bytes, for the random headers.
    Bytes signature;
};

const std::vector<LookCase>& Cases() {
    static const std::vector<LookCase> cases = {
        {"psd_ico", "colours16.ico", WalkIco, {0, 0, 1, 0}},
        {"psd_ico", "png256.ico", WalkIco, {0, 0, 1, 0}},
        {"psd_ico", "sizes.ico", WalkIco, {0, 0, 1, 0}},
        {"psd_ico", "pointer.cur", WalkIco, {0, 0, 2, 0}},
        {"image", "truecolour.tga", WalkTga, {0, 0, 2, 0, 0, 0, 0, 0}},
        {"image", "colourmapped.tga", WalkTga, {0, 1, 1, 0, 0}},
        {"image", "rle_truecolour.tga", WalkTga, {0, 0, 10, 0, 0, 0, 0, 0}},
        {"image", "rle_footer.tga", WalkTga, {0, 0, 10, 0, 0, 0, 0, 0}},
        {"variants", "grey.tga", WalkTga, {0, 0, 3, 0, 0, 0, 0, 0}},
        {"variants", "truecolour_id.tga", WalkTgaWithId, {}},
        {"variants", "rle_colourmapped_id.tga", WalkTgaWithId, {}},
        {"variants", "grey_id.tga", WalkTgaWithId, {}},
        {"tracker", "four.mod", WalkMod, {}},
        {"tracker", "twelve.mod", WalkMod, {}},
        {"tracker", "startrekker.mod", WalkMod, {}},
    };
    return cases;
}

class FirstLookTest : public ProbeTest {
  protected:
    // The file laid 100 bytes into random bytes, so that the first look's bytes are there
    // whatever the file's length.
    static Bytes Laid(const Bytes& file) { return Concat({Junk(100, 7), file, Junk(3000, 8)}); }

    static bool MayHold(const FirstLook& look, const Bytes& source) {
        return look.mayHold(source.data() + 100);
    }

    // Where the first look refuses source, the walk must refuse it too.
    void ExpectRefusedByTheWalk(const FirstLook& look, StructureWalker walker, const Bytes& source,
                                std::size_t& refused) {
        if (MayHold(look, source)) return;
        ++refused;
        EXPECT_EQ(Walk(source, 100, walker).status, WalkStatus::DoesNotHold);
    }
};

TEST_F(FirstLookTest, EveryRealFileOfItsKindsPassesIt) {
    for (const LookCase& c : Cases()) {
        SCOPED_TRACE(c.fixture);
        const FirstLook* look = FindFirstLook(c.walker);
        ASSERT_NE(look, nullptr);
        const Bytes source = Laid(WalkerFixture(c.group, c.fixture));
        EXPECT_TRUE(MayHold(*look, source));
        EXPECT_EQ(Walk(source, 100, c.walker).status, WalkStatus::Holds);
    }
}

TEST_F(FirstLookTest, WhatItRefusesTheWalkRefuses) {
    std::mt19937 random(25);
    for (const LookCase& c : Cases()) {
        SCOPED_TRACE(c.fixture);
        const FirstLook& look = *FindFirstLook(c.walker);
        const Bytes file = WalkerFixture(c.group, c.fixture);
        const std::size_t span = std::min<std::size_t>(look.count, file.size());
        std::size_t refused = 0;
        // One byte of the first look changed, at every place of its first 64 bytes and at
        // random places after them.
        for (std::size_t round = 0; round < 3 * 64; ++round) {
            const std::size_t at = round < 64 ? round % span : random() % span;
            for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0xFF},
                                       static_cast<std::uint8_t>(file[at] ^ (1u << (round % 8))),
                                       static_cast<std::uint8_t>(random())}) {
                ExpectRefusedByTheWalk(look, c.walker, Laid(Patched(file, at, {value})), refused);
            }
        }
        // The signature and then random bytes, or zeros with a few bytes set.
        for (int round = 0; round < 100 && !c.signature.empty(); ++round) {
            Bytes head = round % 2 == 0 ? Junk(look.count, static_cast<std::uint32_t>(round))
                                        : Bytes(look.count, 0);
            if (round % 2 == 1) head[random() % look.count] = static_cast<std::uint8_t>(random());
            std::copy(c.signature.begin(), c.signature.end(), head.begin());
            ExpectRefusedByTheWalk(look, c.walker, Laid(head), refused);
        }
        EXPECT_GT(refused, 0u) << "nothing was refused: the cases test nothing";
    }
}

TEST_F(FirstLookTest, StrayHeadersOfRealBinariesAreRefusedByTheWalkToo) {
    const std::filesystem::path strays =
        std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "strays";
    const std::pair<const char*, StructureWalker> files[] = {{"tga.bin", WalkTga},
                                                             {"tgaid.bin", WalkTgaWithId}};
    for (const auto& [name, walker] : files) {
        SCOPED_TRACE(name);
        const Bytes all = ReadBytes(strays / name);
        std::size_t refused = 0;
        for (std::size_t at = 0; at + 512 <= all.size(); at += 512) {
            const Bytes excerpt(all.begin() + static_cast<long>(at),
                                all.begin() + static_cast<long>(at + 512));
            ExpectRefusedByTheWalk(*FindFirstLook(walker), walker, Laid(excerpt), refused);
        }
        EXPECT_GT(refused, 0u);
    }
}

}  // namespace
}  // namespace vantrelo::testing
