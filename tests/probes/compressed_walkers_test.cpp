// The compressed-stream walkers on real streams made by tests/fixtures/walkers/compressed/
// make_fixtures.sh with gzip, bzip2, xz, zstd, lz4 and Python's zlib: exact lengths among junk
// and at the window's and the reader's edges, several members or streams as one file, cut
// and damaged streams refused with their reason, and stray signatures in random bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "decoders/stream_decoder.h"
#include "walker_cases.h"

namespace vantrelo::testing {
namespace {

using CompressedWalkersTest = WalkerCaseTest;

struct Stream {
    const char* file;
    StructureWalker walker;
    Codec codec;
};

const Stream kStreams[] = {
    {"best.gz", WalkGzip, Codec::Gzip},       {"fast.gz", WalkGzip, Codec::Gzip},
    {"named.gz", WalkGzip, Codec::Gzip},      {"fields.gz", WalkGzip, Codec::Gzip},
    {"members.gz", WalkGzip, Codec::Gzip},    {"default.zlib", WalkZlib, Codec::Zlib},
    {"best.zlib", WalkZlib, Codec::Zlib},     {"fast.zlib", WalkZlib, Codec::Zlib},
    {"fast.bz2", WalkBzip2, Codec::Bzip2},    {"best.bz2", WalkBzip2, Codec::Bzip2},
    {"streams.bz2", WalkBzip2, Codec::Bzip2}, {"blocks.xz", WalkXz, Codec::Xz},
    {"sha256.xz", WalkXz, Codec::Xz},         {"streams.xz", WalkXz, Codec::Xz},
    {"plain.lzma", WalkLzma, Codec::Lzma},    {"checked.zst", WalkZstd, Codec::Zstd},
    {"bare.zst", WalkZstd, Codec::Zstd},      {"frames.zst", WalkZstd, Codec::Zstd},
    {"plain.lz4", WalkLz4, Codec::Lz4},       {"checked.lz4", WalkLz4, Codec::Lz4},
    {"frames.lz4", WalkLz4, Codec::Lz4},
};

bool ManyStreams(const char* file) {
    for (const char* many :
         {"members.gz", "streams.bz2", "streams.xz", "frames.zst", "frames.lz4"}) {
        if (std::strcmp(file, many) == 0) return true;
    }
    return false;
}

Bytes Stream(const char* file) {
    return WalkerFixture("compressed", file);
}

TEST_F(CompressedWalkersTest, RealStreamsWalkToTheirExactLength) {
    for (const auto& s : kStreams) {
        SCOPED_TRACE(s.file);
        if (!CanDecode(s.codec)) {
            // A build without the library says so, and gives no file.
            const WalkResult walked = WalkAmongJunk(Stream(s.file), s.walker);
            EXPECT_EQ(walked.status, WalkStatus::DoesNotHold);
            ASSERT_NE(walked.note, nullptr);
            EXPECT_STREQ(walked.note, "this build cannot decode the format");
            continue;
        }
        ExpectExact(Stream(s.file), s.walker);
    }
}

TEST_F(CompressedWalkersTest, MembersAndStreamsBackToBackAreOneFileAndSaySo) {
    for (const auto& s : kStreams) {
        if (!ManyStreams(s.file) || !CanDecode(s.codec)) continue;
        SCOPED_TRACE(s.file);
        const WalkResult walked = WalkAmongJunk(Stream(s.file), s.walker);
        ASSERT_NE(walked.note, nullptr);
        EXPECT_STREQ(walked.note, "streams back to back");
    }
}

TEST_F(CompressedWalkersTest, AStreamEndsWhereItDoesWhateverFollows) {
    // Another stream of another kind, the same stream's header damaged, or xz padding with
    // nothing after it: none of it is the file's.
    const Bytes gz = Stream("best.gz");
    Bytes badMember = Stream("fast.gz");
    badMember[200] ^= 0xFF;
    EXPECT_EQ(WalkAmongJunk(Concat({gz, Stream("best.bz2")}), WalkGzip).size, gz.size());
    EXPECT_EQ(WalkAmongJunk(Concat({gz, badMember}), WalkGzip).size, gz.size());
    const Bytes xz = Stream("blocks.xz");
    if (CanDecode(Codec::Xz)) {
        EXPECT_EQ(WalkAmongJunk(Concat({xz, Bytes(8, 0)}), WalkXz).size, xz.size());
        // Padding of zeros between two streams is the file's.
        const Bytes two = Concat({xz, Bytes(8, 0), Stream("sha256.xz")});
        EXPECT_EQ(WalkAmongJunk(two, WalkXz).size, two.size());
    }
}

TEST_F(CompressedWalkersTest, CutAndDamagedStreamsGiveNoFileAndTheirReason) {
    for (const auto& s : kStreams) {
        if (!CanDecode(s.codec)) continue;
        SCOPED_TRACE(s.file);
        const Bytes file = Stream(s.file);
        // Cut by the end of the source: no file, whatever part of it is there.
        for (std::size_t kept : {file.size() / 2, file.size() - 1}) {
            const Bytes source = Concat(
                {Junk(3000, 3), Bytes(file.begin(), file.begin() + static_cast<long>(kept))});
            const WalkResult walked = Walk(source, 3000, s.walker);
            if (walked.status == WalkStatus::Holds) {
                // Several streams: the whole ones before the cut one are the file.
                EXPECT_TRUE(ManyStreams(s.file));
                EXPECT_LE(walked.size, kept);
                continue;
            }
            EXPECT_EQ(walked.status, WalkStatus::DoesNotHold) << kept;
            ASSERT_NE(walked.note, nullptr) << kept;
            EXPECT_STREQ(walked.note, "stream cut by the end of the source");
        }
        // A byte of the data changed: the decoder's checks refuse it (a zstd frame without its
        // checksum has none to refuse it by).
        if (std::strcmp(s.file, "bare.zst") == 0) continue;
        Bytes damaged = file;
        damaged[file.size() / 3] ^= 0x5A;
        const WalkResult walked = WalkAmongJunk(damaged, s.walker);
        if (walked.status == WalkStatus::Holds) {
            EXPECT_LT(walked.size, file.size()) << "only the whole streams before the damage";
        } else {
            EXPECT_EQ(walked.status, WalkStatus::DoesNotHold);
        }
    }
}

TEST_F(CompressedWalkersTest, StraySignaturesInRandomBytesAreNoStream) {
    ExpectStraysRefused(
        {{{0x1F, 0x8B, 0x08, 0x00}, WalkGzip},
         {{0x78, 0x9C}, WalkZlib},
         {{0x78, 0x01}, WalkZlib},
         {{0x78, 0xDA}, WalkZlib},
         {{'B', 'Z', 'h', '9', 0x31, 0x41, 0x59, 0x26, 0x53, 0x59}, WalkBzip2},
         {{0xFD, '7', 'z', 'X', 'Z', 0x00, 0x00, 0x01, 0x69, 0x22, 0xDE, 0x36}, WalkXz},
         {{0x5D, 0x00, 0x00, 0x80, 0x00}, WalkLzma},
         {{0x28, 0xB5, 0x2F, 0xFD}, WalkZstd},
         {{0x04, 0x22, 0x4D, 0x18, 0x64, 0x40}, WalkLz4}},
        40);
}

TEST_F(CompressedWalkersTest, AZlibStreamOfNothingIsNoFile) {
    // The empty stream zlib writes (8 bytes) lies all over real data.
    const Bytes empty = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(WalkAmongJunk(empty, WalkZlib).status, WalkStatus::DoesNotHold);
}

}  // namespace
}  // namespace vantrelo::testing
