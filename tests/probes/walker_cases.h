// What the walker tests of the archive and container kinds share: their fixtures laid among
// junk, stray signatures laid in random bytes, and a table of files cut by the end of the
// source.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probes/probe_hit.h"
#include "walker_fixtures.h"

namespace vantrelo::testing {

// A signature and the walker that must refuse it among random bytes.
struct StrayHead {
    Bytes bytes;
    StructureWalker walker;
};

// A fixture cut by the end of the source, and what its walker must give then.
struct Cut {
    const char* group;
    const char* file;
    StructureWalker walker;
    std::size_t kept;  // bytes of the file before the source ends
    WalkStatus status;
};

class WalkerCaseTest : public ProbeTest {
  protected:
    // What walker gives the file laid between junk, hit at its first byte.
    WalkResult WalkAmongJunk(const Bytes& file, StructureWalker walker, std::size_t before = 1234) {
        return Walk(Concat({Junk(before, 7), file, Junk(777, 8)}), before, walker);
    }

    // The file among junk at offsets at and around the window's and the reader's block edges:
    // each walk holds and gives the file's length. Gives the last walk.
    WalkResult ExpectExact(const Bytes& file, StructureWalker walker) {
        WalkResult walked;
        for (std::size_t before : {std::size_t{0}, std::size_t{1234}, std::size_t{65530}}) {
            walked = WalkAmongJunk(file, walker, before);
            EXPECT_EQ(walked.status, WalkStatus::Holds) << before;
            EXPECT_EQ(walked.size, file.size()) << before;
        }
        return walked;
    }

    // Each head laid in 20 sources of random bytes: no walk holds.
    void ExpectStraysRefused(const std::vector<StrayHead>& heads, std::uint32_t seeds) {
        constexpr std::size_t kApart = 50000;
        for (std::uint32_t seed = seeds; seed < seeds + 20; ++seed) {
            Bytes stray = Junk(kApart * (heads.size() + 1), seed);
            for (std::size_t k = 0; k < heads.size(); ++k) {
                std::copy(heads[k].bytes.begin(), heads[k].bytes.end(),
                          stray.begin() + static_cast<long>(5000 + kApart * k));
            }
            HitContext hit = HitAt(stray, 0, "");
            for (std::size_t k = 0; k < heads.size(); ++k) {
                hit.hitOffset = 5000 + kApart * k;
                WalkReader reader(hit);
                EXPECT_EQ(heads[k].walker(reader).status, WalkStatus::DoesNotHold)
                    << "signature " << k << ", seed " << seed;
            }
        }
    }

    // Each fixture cut after junk: the rest of the source when the walk is cut, or no file.
    void ExpectCuts(const std::vector<Cut>& cases) {
        for (const Cut& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " cut to " + std::to_string(c.kept));
            const Bytes file = WalkerFixture(c.group, c.file);
            ASSERT_LT(c.kept, file.size());
            const Bytes source = Concat(
                {Junk(3000, 3), Bytes(file.begin(), file.begin() + static_cast<long>(c.kept))});
            const WalkResult walked = Walk(source, 3000, c.walker);
            EXPECT_EQ(walked.status, c.status);
            if (c.status == WalkStatus::CutAtEnd) EXPECT_EQ(walked.size, c.kept);
        }
    }
};

}  // namespace vantrelo::testing
