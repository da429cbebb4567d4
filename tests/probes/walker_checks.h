// The checks every walker of a fixture folder goes through: its real files walked to their
// last byte from junk, broken headers refused, files cut by the end of the source, stray
// signatures in random bytes, damaged copies, and the folder's tar carved through
// vantrelo-cli.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "probe_hit.h"
#include "support/run_program.h"
#include "walker_fixtures.h"

namespace vantrelo::testing {

// junk, file, junk: the file starts at before.
inline Bytes Between(std::size_t before, const Bytes& file, std::size_t after,
                     std::uint32_t seed = 3) {
    return Concat({Junk(before, seed), file, Junk(after, seed + 1)});
}

struct Walked {
    const char* fixture;
    StructureWalker walker;
};

// A fixture, its walker and the type the walk must name (nullptr: none).
struct Named {
    const char* fixture;
    StructureWalker walker;
    const char* extension;
};

inline std::vector<Walked> WalkedOf(const std::vector<Named>& named) {
    std::vector<Walked> walked;
    for (const Named& n : named) walked.push_back({n.fixture, n.walker});
    return walked;
}

// A fixture with bytes changed, and the walker that must refuse it.
struct Broken {
    const char* what;
    const char* fixture;
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;
    StructureWalker walker;
};

// Bytes laid at a distance from the hit in random bytes, which must give no file.
struct Stray {
    const char* what;
    std::vector<std::pair<std::size_t, Bytes>> pieces;
    StructureWalker walker;
};

class WalkerChecks : public ProbeTest {
  protected:
    explicit WalkerChecks(const char* group) : group_(group) {}

    Bytes Fixture(const char* name) const { return WalkerFixture(group_, name); }

    // The last offset puts the file across the walk's first 64 KiB block.
    void ExpectEachWalkedWhole(const std::vector<Walked>& fixtures) {
        for (const Walked& w : fixtures) {
            SCOPED_TRACE(w.fixture);
            const Bytes file = Fixture(w.fixture);
            for (std::size_t before : {std::size_t{0}, std::size_t{1234}, std::size_t{65000}}) {
                const WalkResult result = Walk(Between(before, file, 3000), before, w.walker);
                EXPECT_EQ(result.status, WalkStatus::Holds) << before;
                EXPECT_EQ(result.size, file.size()) << before;
            }
        }
    }

    // Each walked whole, as above, and naming the type it names.
    void ExpectEachWalkedWholeAndNamed(const std::vector<Named>& fixtures) {
        ExpectEachWalkedWhole(WalkedOf(fixtures));
        for (const Named& n : fixtures) {
            SCOPED_TRACE(n.fixture);
            const WalkResult result = Walk(Between(300, Fixture(n.fixture), 900), 300, n.walker);
            if (n.extension == nullptr) {
                EXPECT_EQ(result.extension, nullptr);
            } else {
                ASSERT_NE(result.extension, nullptr);
                EXPECT_STREQ(result.extension, n.extension);
            }
        }
    }

    void ExpectBrokenGiveNoFile(const std::vector<Broken>& cases) {
        for (const Broken& c : cases) {
            SCOPED_TRACE(c.what);
            Bytes file = Fixture(c.fixture);
            for (const auto& [offset, value] : c.changes) {
                ASSERT_LT(offset, file.size());
                file[offset] = value;
            }
            const WalkResult result = Walk(Between(77, file, 2000), 77, c.walker);
            EXPECT_EQ(result.status, WalkStatus::DoesNotHold) << result.size;
        }
    }

    // A header the source cuts after headerBytes cannot be checked: no file. A file cut at
    // two thirds gives the rest of the source.
    void ExpectCutFilesGiveTheRest(const std::vector<Walked>& fixtures, std::size_t headerBytes) {
        for (const Walked& w : fixtures) {
            SCOPED_TRACE(w.fixture);
            Bytes file = Fixture(w.fixture);
            const Bytes header(file.begin(), file.begin() + static_cast<long>(headerBytes));
            EXPECT_EQ(Walk(Between(300, header, 0), 300, w.walker).status, WalkStatus::DoesNotHold);
            file.resize(file.size() * 2 / 3);
            const WalkResult result = Walk(Between(300, file, 0), 300, w.walker);
            EXPECT_EQ(result.status, WalkStatus::CutAtEnd);
            EXPECT_EQ(result.size, file.size());
        }
    }

    void ExpectStraysGiveNoFile(const std::vector<Stray>& strays) {
        for (const Stray& s : strays) {
            SCOPED_TRACE(s.what);
            for (std::uint32_t seed = 1; seed <= 40; ++seed) {
                Bytes source = Junk(20000, seed);
                for (const auto& [at, bytes] : s.pieces) {
                    std::copy(bytes.begin(), bytes.end(),
                              source.begin() + 100 + static_cast<long>(at));
                }
                const WalkResult result = Walk(source, 100, s.walker);
                EXPECT_EQ(result.status, WalkStatus::DoesNotHold) << seed << ": " << result.size;
            }
        }
    }

    // Damaged copies of every fixture, half the damage in the first headerSpan bytes: a walk
    // never claims more than the source holds, and a file it takes whole lies inside it.
    void ExpectDamageNeverClaimsMore(const std::vector<Walked>& fixtures, std::uint32_t seed,
                                     std::size_t headerSpan) {
        std::mt19937 random(seed);
        for (const Walked& w : fixtures) {
            SCOPED_TRACE(w.fixture);
            const Bytes file = Fixture(w.fixture);
            for (int round = 0; round < 120; ++round) {
                Bytes damaged = file;
                const int changes = 1 + static_cast<int>(random() % 4);
                for (int k = 0; k < changes; ++k) {
                    const std::size_t span =
                        random() % 2 == 0 ? std::min(headerSpan, file.size()) : file.size();
                    damaged[random() % span] = static_cast<std::uint8_t>(random());
                }
                const Bytes source = Between(20, damaged, random() % 2 == 0 ? 0 : 600,
                                             static_cast<std::uint32_t>(round));
                const WalkResult result = Walk(source, 20, w.walker);
                ASSERT_LE(result.size, source.size() - 20) << round;
                if (result.status == WalkStatus::DoesNotHold) ASSERT_EQ(result.size, 0u) << round;
                if (result.status == WalkStatus::CutAtEnd) {
                    ASSERT_EQ(result.size, source.size() - 20) << round;
                }
            }
        }
    }

  private:
    const char* group_;
};

// The folder's tar carved through vantrelo-cli with the shipped catalogue for kinds (as
// --kinds takes them): each kind's files, numbered in the order their members lie in the
// tar, are those members byte for byte, and nothing else is written.
inline void ExpectCarvedFromTar(
    const char* group, const char* tar, const char* kinds,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& membersByKind) {
    const std::filesystem::path folder =
        std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / group;
    TempDir dir;
    const auto destination = dir / "out";
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds", kinds,
                                  (folder / tar).string(), destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& [kind, members] : membersByKind) {
        int number = 0;
        for (const std::string& member : members) {
            char name[32];
            std::snprintf(name, sizeof name, "File%04d.%s", ++number, kind.c_str());
            names.emplace_back(name);
            EXPECT_EQ(ReadBytes(destination / name), ReadBytes(folder / member)) << member;
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListNames(destination), names);
}

}  // namespace vantrelo::testing
