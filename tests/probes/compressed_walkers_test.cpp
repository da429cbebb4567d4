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

std::uint32_t LoadLe32At(const Bytes& bytes, std::size_t at) {
    return bytes[at] | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16) |
           (std::uint32_t{bytes[at + 3]} << 24);
}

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
        if (!CanDecode(s.codec) && s.codec == Codec::Xz) {
            // Without liblzma an xz stream is sized by its structure.
            const WalkResult walked = ExpectExact(Stream(s.file), s.walker);
            ASSERT_NE(walked.note, nullptr);
            continue;
        }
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

TEST_F(CompressedWalkersTest, AnXzStreamTooLargeToDecodeIsSizedByItsStructure) {
    // xz -9's 64 MiB dictionary is more than a decoder may take: the blocks' headers and
    // LZMA2 chunks, the index and the footer give the stream's end, each checked.
    for (const char* file : {"nine.xz", "nine_blocks.xz"}) {
        SCOPED_TRACE(file);
        const Bytes xz = Stream(file);
        const WalkResult walked = ExpectExact(xz, WalkXz);
        ASSERT_NE(walked.note, nullptr);
        EXPECT_STREQ(walked.note, "sized by its structure, not decoded");
        const Bytes two = Concat({xz, Bytes(4, 0), Stream("nine.xz")});
        EXPECT_EQ(WalkAmongJunk(two, WalkXz).size, two.size());
        // Cut anywhere: no file, and why.
        for (std::size_t kept : {std::size_t{20}, xz.size() / 2, xz.size() - 1}) {
            const Bytes cut(xz.begin(), xz.begin() + static_cast<long>(kept));
            const WalkResult refused = Walk(Concat({Junk(3000, 3), cut}), 3000, WalkXz);
            EXPECT_EQ(refused.status, WalkStatus::DoesNotHold) << kept;
            ASSERT_NE(refused.note, nullptr) << kept;
            EXPECT_STREQ(refused.note, "stream cut by the end of the source");
        }
        // A block header, a chunk's size, the index or the footer changed: no file.
        const std::size_t indexAt = xz.size() - 12 - 4 * (LoadLe32At(xz, xz.size() - 8) + 1);
        for (std::size_t at : {std::size_t{13}, std::size_t{13} + xz[12] * 4u + 4u + 2u,
                               indexAt + 1, xz.size() - 6}) {
            Bytes damaged = xz;
            damaged[at] ^= 0x10;
            EXPECT_EQ(WalkAmongJunk(damaged, WalkXz).status, WalkStatus::DoesNotHold) << at;
        }
    }
}

TEST_F(CompressedWalkersTest, AZlibStreamOfNothingIsNoFile) {
    // The empty stream zlib writes (8 bytes) lies all over real data.
    const Bytes empty = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(WalkAmongJunk(empty, WalkZlib).status, WalkStatus::DoesNotHold);
}

}  // namespace
}  // namespace vantrelo::testing
