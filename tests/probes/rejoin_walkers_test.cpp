// Files in two pieces: real Ogg and PNG files cut at 512-byte and 4 KiB boundaries (on a
// page or chunk boundary, inside its header, inside its data), with gaps of 1 to 64
// blocks of zeros, of another file, and of decoys of the same format. The walk joins
// exactly the two pieces, or none where the rest is not there.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "probe_hit.h"
#include "support/recording_host.h"
#include "support/two_pieces.h"

namespace vantrelo::testing {
namespace {

struct Format {
    const char* file;
    const char* decoy;
    StructureWalker walker;
    CutAt cuts[2];
};

const Format kFormats[] = {
    {"boundary.ogg", "decoy.ogg", WalkOgg, {CutAt::Boundary, CutAt::Data}},
    {"header.ogg", "decoy.ogg", WalkOgg, {CutAt::Header, CutAt::Data}},
    {"boundary.png", "decoy.png", WalkPng, {CutAt::Boundary, CutAt::Data}},
    {"header.png", "decoy.png", WalkPng, {CutAt::Header, CutAt::Data}},
};

class RejoinWalkTest : public ProbeTest {
  protected:
    // What walker gives the hit at offset, with rejoining on or off; walking from the bytes
    // the scan holds and from the source alone must agree.
    WalkResult WalkTwoWays(const Bytes& source, std::size_t offset, StructureWalker walker,
                           bool rejoin) {
        HitContext hit = HitAt(source, offset, "");
        hit.rejoin = rejoin;
        WalkReader held(hit);
        const WalkResult walked = walker(held);
        hit.window = nullptr;
        hit.windowHeld = 0;
        WalkReader read(hit);
        const WalkResult again = walker(read);
        EXPECT_EQ(walked.status, again.status);
        EXPECT_EQ(walked.size, again.size);
        EXPECT_EQ(walked.joinAt, again.joinAt);
        EXPECT_EQ(walked.resumeAt, again.resumeAt);
        return walked;
    }
};

TEST_F(RejoinWalkTest, EveryCutAndGapJoinsExactlyTheTwoPieces) {
    int joined = 0;
    for (const Format& format : kFormats) {
        const Bytes file = TwoPieceFixture(format.file);
        const Bytes decoy = TwoPieceFixture(format.decoy);
        for (std::size_t block : {std::size_t{512}, std::size_t{4096}}) {
            for (CutAt cut : format.cuts) {
                const std::size_t at = FindCut(file, block, cut);
                ASSERT_GT(at, 0u) << format.file << " has no cut " << CutName(cut);
                for (std::size_t blocks : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
                    for (Gap gap : {Gap::Zeros, Gap::OtherFile, Gap::Decoy, Gap::TruncatedDecoy,
                                    Gap::WholeDecoy}) {
                        SCOPED_TRACE(std::string(format.file) + " cut at " + std::to_string(at) +
                                     " (" + CutName(cut) + "), " + std::to_string(blocks) + " of " +
                                     std::to_string(block) + "-byte blocks of " + GapName(gap));
                        const TwoPieceSource laid =
                            LayInTwoPieces(file, at, GapBytes(gap, block, blocks, decoy));
                        const WalkResult walked =
                            WalkTwoWays(laid.bytes, laid.offset, format.walker, true);
                        ASSERT_EQ(walked.status, WalkStatus::Holds);
                        EXPECT_EQ(walked.size, file.size());
                        EXPECT_EQ(walked.joinAt, at);
                        EXPECT_EQ(walked.resumeAt, laid.resume);
                        EXPECT_EQ(walked.joinsHeld, 1u);
                        Bytes rejoined(laid.bytes.begin() + static_cast<long>(laid.offset),
                                       laid.bytes.begin() + static_cast<long>(laid.offset + at));
                        const auto second = laid.bytes.begin() + static_cast<long>(laid.offset + laid.resume);
                        rejoined.insert(rejoined.end(), second,
                                        second + static_cast<long>(file.size() - at));
                        EXPECT_TRUE(rejoined == file) << "the pieces joined are not the file";
                        joined += walked.joinAt == at ? 1 : 0;
                    }
                }
            }
        }
    }
    EXPECT_EQ(joined, 4 * 2 * 2 * 3 * 5);
}

// Without the rest of the file (or without rejoining), the walk gives what it gives today:
// no file for Ogg and PNG cut there, never a join to something else.
TEST_F(RejoinWalkTest, NoJoinWhereTheRestIsNotThere) {
    for (const Format& format : kFormats) {
        const Bytes file = TwoPieceFixture(format.file);
        const Bytes decoy = TwoPieceFixture(format.decoy);
        for (std::size_t block : {std::size_t{512}, std::size_t{4096}}) {
            const std::size_t at = FindCut(file, block, format.cuts[0]);
            for (Gap gap : {Gap::Zeros, Gap::OtherFile, Gap::Decoy, Gap::TruncatedDecoy, Gap::WholeDecoy}) {
                SCOPED_TRACE(std::string(format.file) + " cut at " + std::to_string(at) + ", " +
                             std::to_string(block) + "-byte blocks of " + GapName(gap) + " after it");
                const TwoPieceSource laid =
                    LayInTwoPieces(file, at, GapBytes(gap, block, 16, decoy), 3 * 4096, false);
                const WalkResult walked = WalkTwoWays(laid.bytes, laid.offset, format.walker, true);
                const WalkResult alone = WalkTwoWays(laid.bytes, laid.offset, format.walker, false);
                EXPECT_EQ(walked.joinAt, 0u);
                EXPECT_EQ(walked.status, alone.status);
                EXPECT_EQ(walked.size, alone.size);
                EXPECT_NE(walked.status, WalkStatus::Holds);
            }
        }
    }
}

// A cut file whose rest is there but not on a block boundary of the file's start, or a file
// that does not start on one: no join.
TEST_F(RejoinWalkTest, OnlyBlockBoundariesThatFitTheFilesStartAreTried) {
    const Bytes file = TwoPieceFixture("boundary.ogg");
    const std::size_t at = FindCut(file, 512, CutAt::Data);
    Bytes gap(700, 0);  // not a whole number of blocks
    TwoPieceSource laid = LayInTwoPieces(file, at, gap);
    EXPECT_EQ(WalkTwoWays(laid.bytes, laid.offset, WalkOgg, true).joinAt, 0u);
    laid = LayInTwoPieces(file, at, Bytes(512, 0), 3 * 4096 + 100);
    EXPECT_EQ(WalkTwoWays(laid.bytes, laid.offset, WalkOgg, true).joinAt, 0u);
}

// The rest of the file twice (an older copy of it further on): the nearest is joined, and
// the walk tells that more than one held.
TEST_F(RejoinWalkTest, TheNearestOfSeveralContinuationsIsTaken) {
    for (const char* name : {"boundary.ogg", "boundary.png"}) {
        SCOPED_TRACE(name);
        const Bytes file = TwoPieceFixture(name);
        const std::size_t at = FindCut(file, 4096, CutAt::Data);
        const Bytes rest(file.begin() + static_cast<long>(at), file.end());
        Bytes gap(4096, 0);
        gap.insert(gap.end(), rest.begin(), rest.end());
        gap.resize((gap.size() + 4095) / 4096 * 4096 + 8192, 0);
        const TwoPieceSource laid = LayInTwoPieces(file, at, gap);
        const WalkResult walked =
            WalkTwoWays(laid.bytes, laid.offset,
                        std::string(name).ends_with(".ogg") ? WalkOgg : WalkPng, true);
        EXPECT_EQ(walked.status, WalkStatus::Holds);
        EXPECT_EQ(walked.joinAt, at);
        EXPECT_EQ(walked.resumeAt, at + 4096);
        EXPECT_EQ(walked.joinsHeld, 2u);
    }
}

// Cancel is heard within a block of the look for a second piece, which then gives no file.
TEST_F(RejoinWalkTest, CancelIsHeardWhileTheSecondPieceIsLookedFor) {
    const Bytes file = TwoPieceFixture("boundary.ogg");
    const std::size_t at = FindCut(file, 4096, CutAt::Data);
    TwoPieceSource laid = LayInTwoPieces(file, at, Bytes(4096, 0), 3 * 4096, false);
    const Bytes more = Junk(8u << 20, 5);
    laid.bytes.insert(laid.bytes.end(), more.begin(), more.end());
    RecordingHost host;
    g_stopRequested = 0;
    int pumps = 0;
    host.onPump = [&](int) {
        if (++pumps == 3) g_stopRequested = 1;
    };
    HitContext hit = HitAt(laid.bytes, laid.offset, "");
    hit.rejoin = true;
    hit.host = &host;
    WalkReader reader(hit);
    const ReadCount before = ReadsSoFar();
    EXPECT_EQ(WalkOgg(reader).status, WalkStatus::DoesNotHold);
    EXPECT_TRUE(reader.Stopped());
    EXPECT_LE(ReadsSoFar().bytes - before.bytes, 4 * kStructureBlockSize);
    g_stopRequested = 0;
}

}  // namespace
}  // namespace vantrelo::testing
