// The cursor every structure walk reads through: exact bytes across its blocks, the end of
// the source, and Cancel heard at the next block.
#include <gtest/gtest.h>

#include "core/file_services.h"
#include "core/globals.h"
#include "probe_hit.h"
#include "probes/walk_reader.h"
#include "support/recording_host.h"

namespace vantrelo::testing {
namespace {

class WalkReaderTest : public ProbeTest {};

Bytes Counting(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST_F(WalkReaderTest, ReadsTheSourceExactlyAcrossBlocksAndStopsAtItsEnd) {
    const Bytes source = Counting(3 * kStructureBlockSize + 100);
    const std::uint64_t hitOffset = 1000;
    WalkReader reader(HitAt(source, hitOffset, ""));
    ASSERT_EQ(reader.Available(), source.size() - hitOffset);

    // Forward, backward and straddling reads all give the source's own bytes.
    for (std::uint64_t distance : {0ull, 65530ull, 190000ull, 5ull, 131070ull, 65536ull}) {
        std::uint8_t got[16];
        ASSERT_TRUE(reader.Read(distance, got, sizeof got)) << distance;
        for (std::size_t k = 0; k < sizeof got; ++k) {
            EXPECT_EQ(got[k], source[hitOffset + distance + k]) << distance + k;
        }
    }
    std::uint32_t value = 0;
    ASSERT_TRUE(reader.U32Be(0, value));
    EXPECT_EQ(value, (std::uint32_t{source[1000]} << 24) | (std::uint32_t{source[1001]} << 16) |
                         (std::uint32_t{source[1002]} << 8) | source[1003]);
    ASSERT_TRUE(reader.U16Le(2, value));
    EXPECT_EQ(value, source[1002] | (std::uint32_t{source[1003]} << 8));

    // The last byte reads; one more does not, nor a read that only starts inside.
    std::uint8_t last = 0;
    EXPECT_TRUE(reader.Byte(reader.Available() - 1, last));
    EXPECT_EQ(last, source.back());
    EXPECT_FALSE(reader.Byte(reader.Available(), last));
    std::uint8_t two[2];
    EXPECT_FALSE(reader.Read(reader.Available() - 1, two, 2));
    EXPECT_FALSE(reader.Read(~0ull - 1, two, 2));
    EXPECT_FALSE(reader.Stopped());
    EXPECT_EQ(reader.RanOut().status, WalkStatus::CutAtEnd);
    EXPECT_EQ(reader.RanOut().size, reader.Available());
    EXPECT_EQ(reader.EndsAt(10).size, 10u);
    EXPECT_EQ(reader.EndsAt(reader.Available() + 1).status, WalkStatus::CutAtEnd);
}

// Windows read ahead of the hit's: the bytes of two later ones, with a gap between them
// that is not held.
class TwoHeldWindows final : public HeldBytes {
  public:
    explicit TwoHeldWindows(const Bytes& source) : source_(source) {}
    const std::uint8_t* At(std::uint64_t offset, std::uint64_t& count) const override {
        ++asked;
        for (std::uint64_t start : {std::uint64_t{kWindowSize}, std::uint64_t{3} * kWindowSize}) {
            if (offset >= start && offset < start + kWindowSize) {
                count = start + kWindowSize - offset;
                return source_.data() + offset;
            }
        }
        count = 0;
        return nullptr;
    }
    mutable int asked = 0;

  private:
    const Bytes& source_;
};

// What the search holds past the hit's window is taken from there; what it does not hold is
// read from the source, block by block, and only that is counted as read.
TEST_F(WalkReaderTest, TakesTheWindowsHeldAheadAndReadsOnlyTheRest) {
    const Bytes source = Counting(5 * kWindowSize);
    HitContext hit = HitAt(source, 1000, "");
    const TwoHeldWindows held(source);
    hit.held = &held;
    WalkReader reader(hit);
    const ReadCount before = ReadsSoFar();
    for (std::uint64_t distance :
         {70000ull, 130000ull, 140000ull, 150000ull, 200000ull, 250000ull}) {
        std::uint8_t got[32];
        ASSERT_TRUE(reader.Read(distance, got, sizeof got)) << distance;
        for (std::size_t k = 0; k < sizeof got; ++k) {
            EXPECT_EQ(got[k], source[1000 + distance + k]) << distance + k;
        }
    }
    const ReadCount after = ReadsSoFar();
    EXPECT_GT(held.asked, 0);
    // 140000 and 150000 lie in no held window: a read each, a small one and then, 5,904
    // bytes on from it, one twice as large.
    EXPECT_EQ(after.calls - before.calls, 2u);
    EXPECT_EQ(after.bytes - before.bytes, 4096u + 8192);
}

// Past the bytes held, a walk that reads on (or skips a little ahead) reads blocks that double
// from 4 KiB up to 64 KiB; one that jumps elsewhere starts small again; a read larger than the
// next block is read whole.
TEST_F(WalkReaderTest, BlocksGrowAsAWalkReadsOnAndStartSmallWhereItJumps) {
    const Bytes source = Counting(12 * kStructureBlockSize);
    HitContext hit = HitAt(source, 0, "");
    hit.window = nullptr;  // every block from the source
    WalkReader reader(hit);
    struct Step {
        std::uint64_t distance;
        std::size_t count;
        std::uint64_t blockRead;  // bytes of the read it makes
    };
    const std::uint64_t away = 8 * kStructureBlockSize;
    const Step steps[] = {
        {0, 1, 4096},
        {4096, 1, 8192},
        {12288, 1, 16384},
        {28672, 1, 32768},
        {61440, 1, 65536},
        {126976, 1, 65536},
        {away, 1, 4096},
        {away + 6000, 1, 8192},
        {away + 100000, 20000, 20480},
        {away + 120480, 1, 40960},
        {50, 16, 4096},
    };
    std::vector<std::uint8_t> got(20000);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.distance);
        const ReadCount before = ReadsSoFar();
        ASSERT_TRUE(reader.Read(step.distance, got.data(), step.count));
        EXPECT_EQ(ReadsSoFar().bytes - before.bytes, step.blockRead);
        for (std::size_t k = 0; k < step.count; ++k) {
            ASSERT_EQ(got[k], source[step.distance + k]) << k;
        }
    }
}

TEST_F(WalkReaderTest, CancelIsHeardWhenTheWalkMovesToItsNextBlock) {
    const Bytes source = Counting(4 * kStructureBlockSize);
    RecordingHost host;
    g_stopRequested = 0;
    host.onPump = [](int) { g_stopRequested = 1; };
    HitContext hit = HitAt(source, 0, "");
    hit.host = &host;
    hit.window = nullptr;  // every block from the source
    WalkReader reader(hit);

    // The first block read is a small one; the next is where the window runs and Cancel is
    // heard.
    std::uint8_t byte = 0;
    ASSERT_TRUE(reader.Byte(0, byte));     // the first block: no pump
    ASSERT_TRUE(reader.Byte(4095, byte));  // still inside it
    EXPECT_EQ(host.pumps, 0);
    EXPECT_FALSE(reader.Byte(4096, byte));  // the next block: Cancel
    EXPECT_EQ(host.pumps, 1);
    EXPECT_TRUE(reader.Stopped());
    EXPECT_FALSE(reader.Byte(0, byte));
    EXPECT_EQ(reader.RanOut().status, WalkStatus::DoesNotHold);
    g_stopRequested = 0;
}

// A walk's first look is at the bytes the scan holds: the hit's window and the look-ahead
// past it. Only past them does it read the source, a small block first.
TEST_F(WalkReaderTest, TheFirstLookIsAtTheBytesHeldAndCostsNoRead) {
    const Bytes source = Counting(3 * kStructureBlockSize);
    const std::uint64_t hitOffset = 65000;  // 535 bytes before the first window's end
    const HitContext& hit = HitAt(source, hitOffset, "");
    ASSERT_EQ(hit.windowHeld, kWindowSize + kWindowLookahead);
    WalkReader reader(hit);
    const std::uint64_t held = hit.windowHeld - hit.hitIndex;

    const ReadCount before = ReadsSoFar();
    std::uint8_t got[64];
    ASSERT_TRUE(reader.Read(0, got, sizeof got));
    ASSERT_TRUE(reader.Read(held - sizeof got, got, sizeof got));
    EXPECT_EQ(got[sizeof got - 1], source[hitOffset + held - 1]);
    EXPECT_EQ(ReadsSoFar().calls, before.calls);

    // One byte past the bytes held: a read of 4 KiB from there.
    std::uint8_t next = 0;
    ASSERT_TRUE(reader.Byte(held, next));
    EXPECT_EQ(next, source[hitOffset + held]);
    EXPECT_EQ(ReadsSoFar().calls, before.calls + 1);
    EXPECT_EQ(ReadsSoFar().bytes, before.bytes + 4096);
}

// Joined, the reader reads the first piece up to the join and the source from the second
// piece's start on; the first piece's end kept at hand costs no read.
TEST_F(WalkReaderTest, AJoinedReaderReadsBothPiecesAsOneFile) {
    const Bytes source = Counting(3 * kStructureBlockSize);
    const std::uint64_t hitOffset = 4096;
    WalkReader reader(HitAt(source, hitOffset, ""));
    const std::uint64_t joinAt = 8192;
    const std::uint64_t resumeAt = 20480;
    reader.Join(joinAt, resumeAt);
    EXPECT_EQ(reader.Available(), joinAt + (source.size() - hitOffset - resumeAt));
    EXPECT_EQ(reader.SourceAvailable(), source.size() - hitOffset);
    auto expected = [&](std::uint64_t distance) {
        return source[hitOffset + (distance < joinAt ? distance : distance - joinAt + resumeAt)];
    };
    std::uint8_t across[64];
    ASSERT_TRUE(reader.Read(joinAt - 20, across, sizeof across));
    for (std::size_t k = 0; k < sizeof across; ++k)
        EXPECT_EQ(across[k], expected(joinAt - 20 + k)) << k;
    std::uint8_t byte = 0;
    ASSERT_TRUE(reader.Byte(joinAt, byte));
    EXPECT_EQ(byte, expected(joinAt));
    EXPECT_TRUE(reader.Byte(reader.Available() - 1, byte));
    EXPECT_EQ(byte, source.back());
    EXPECT_FALSE(reader.Byte(reader.Available(), byte));
    const WalkResult end = reader.EndsAt(joinAt + 100);
    EXPECT_EQ(end.joinAt, joinAt);
    EXPECT_EQ(end.resumeAt, resumeAt);
    EXPECT_EQ(reader.EndsAt(joinAt).joinAt, 0u);  // ends in the first piece: one piece

    reader.KeepFirstPiece(joinAt - 512, joinAt);
    const ReadCount before = ReadsSoFar();
    ASSERT_TRUE(reader.Read(joinAt - 512, across, sizeof across));
    EXPECT_EQ(across[0], expected(joinAt - 512));
    EXPECT_EQ(ReadsSoFar().calls, before.calls);
    reader.Unjoin();
    EXPECT_EQ(reader.Available(), source.size() - hitOffset);
    ASSERT_TRUE(reader.Byte(joinAt, byte));
    EXPECT_EQ(byte, source[hitOffset + joinAt]);
}

}  // namespace
}  // namespace vantrelo::testing
