// JPEG files in two pieces: real pictures written by cjpeg (baseline and progressive, with
// and without restart markers, 4:2:0 and 4:4:4) cut at 512-byte and 4 KiB boundaries inside
// their entropy-coded data and inside their header, with gaps of zeros, random bytes,
// another picture's blocks (of the same writer and tables), a truncated copy of the file and
// another file's blocks. The walk joins exactly the two pieces where the rest is there, and
// never another picture's rest; every JPEG written says whether it decodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/globals.h"
#include "probe_hit.h"
#include "probes/jpeg_decode.h"
#include "probes/jpeg_reading.h"
#include "support/recording_host.h"
#include "support/two_pieces.h"

namespace vantrelo::testing {
namespace {

const char* const kPictures[] = {"baseline.jpg", "restart.jpg", "progressive.jpg", "progressive_restart.jpg"};

// The entropy-coded data of each scan: where it begins and ends, and whether the scan only
// refines the DC values (a bit a block, which no decoding can place a cut in).
struct ScanData {
    std::size_t start;
    std::size_t end;
    bool dcRefinement;
};

std::vector<ScanData> Scans(const Bytes& file) {
    std::vector<ScanData> scans;
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const std::uint8_t code = file[at + 1];
        if (code == 0xD9) break;
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (code != 0xDA) {
            at += 2 + length;
            continue;
        }
        const std::size_t components = file[at + 4];
        const std::size_t fields = at + 5 + 2 * components;
        ScanData scan{at + 2 + length, 0, file[fields] == 0 && (file[fields + 2] >> 4) != 0};
        std::size_t end = scan.start;
        while (end + 1 < file.size() &&
               !(file[end] == 0xFF && file[end + 1] != 0x00 && (file[end + 1] < 0xD0 || file[end + 1] > 0xD7))) {
            ++end;
        }
        scan.end = end;
        scans.push_back(scan);
        at = end;
    }
    return scans;
}

// The first multiple of block from the file's middle on that lies well inside a scan's
// data (a kilobyte past its start, two before its end), not in a DC refinement.
std::size_t DataCut(const Bytes& file, std::size_t block) {
    const std::vector<ScanData> scans = Scans(file);
    for (std::size_t cut = (file.size() / 2 + block - 1) / block * block; cut < file.size(); cut += block) {
        for (const ScanData& scan : scans) {
            if (!scan.dcRefinement && cut >= scan.start + 1024 && cut + 2048 <= scan.end) return cut;
        }
    }
    return 0;
}

enum class Filler { Zeros, Random, OtherPicture, TruncatedCopy, OtherFile };

const char* FillerName(Filler filler) {
    switch (filler) {
        case Filler::Zeros: return "zeros";
        case Filler::Random: return "random bytes";
        case Filler::OtherPicture: return "another picture's blocks";
        case Filler::TruncatedCopy: return "a truncated copy of the file";
        default: return "another file's blocks";
    }
}

constexpr Filler kFillers[] = {Filler::Zeros, Filler::Random, Filler::OtherPicture, Filler::TruncatedCopy,
                               Filler::OtherFile};

Bytes Fill(Filler filler, std::size_t block, std::size_t blocks, const Bytes& file) {
    const std::size_t length = block * blocks;
    auto cycled = [&](const Bytes& from, std::size_t skip) {
        Bytes bytes(length);
        for (std::size_t k = 0; k < length; ++k) bytes[k] = from[(skip + k) % from.size()];
        return bytes;
    };
    switch (filler) {
        case Filler::Zeros: return Bytes(length, 0);
        case Filler::Random: return Junk(length, 7);
        // From a block boundary inside its entropy-coded data: the same writer's, with the
        // same tables as baseline.jpg's.
        case Filler::OtherPicture: return cycled(TwoPieceFixture("decoy.jpg"), 4 * block);
        case Filler::TruncatedCopy: {
            Bytes bytes(file.begin(), file.begin() + static_cast<long>(std::min(length, file.size() / 2)));
            bytes.resize(length, 0);
            return bytes;
        }
        default: return cycled(ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "media" / "picture.bmp"), 0);
    }
}

class JpegRejoinTest : public ProbeTest {
  protected:
    // What the JPEG walk gives the hit at offset; walking from the bytes the scan holds and
    // from the source alone must agree.
    WalkResult WalkTwoWays(const Bytes& source, std::size_t offset, bool rejoin) {
        HitContext hit = HitAt(source, offset, "");
        hit.rejoin = rejoin;
        WalkReader held(hit);
        const WalkResult walked = WalkJpeg(held);
        hit.window = nullptr;
        hit.windowHeld = 0;
        WalkReader read(hit);
        const WalkResult again = WalkJpeg(read);
        EXPECT_EQ(walked.status, again.status);
        EXPECT_EQ(walked.size, again.size);
        EXPECT_EQ(walked.joinAt, again.joinAt);
        EXPECT_EQ(walked.resumeAt, again.resumeAt);
        EXPECT_EQ(walked.decoding.verdict, again.decoding.verdict);
        return walked;
    }

    // The walk joined the file's two pieces or none, never others.
    static void ExpectTheFileOrNone(const WalkResult& walked, const TwoPieceSource& laid, const Bytes& file,
                                    std::size_t cut) {
        if (walked.joinAt != 0) ExpectTheFile(walked, laid, file, cut);
    }

    // The walk joined exactly the file's two pieces, which decode.
    static void ExpectTheFile(const WalkResult& walked, const TwoPieceSource& laid, const Bytes& file,
                              std::size_t cut) {
        ASSERT_EQ(walked.status, WalkStatus::Holds);
        EXPECT_EQ(walked.size, file.size());
        EXPECT_EQ(walked.joinAt, cut);
        EXPECT_EQ(walked.resumeAt, laid.resume);
        EXPECT_EQ(walked.decoding.verdict, DecodeCheck::Verdict::Clean);
        Bytes rejoined(laid.bytes.begin() + static_cast<long>(laid.offset),
                       laid.bytes.begin() + static_cast<long>(laid.offset + walked.joinAt));
        const auto second = laid.bytes.begin() + static_cast<long>(laid.offset + walked.resumeAt);
        rejoined.insert(rejoined.end(), second, second + static_cast<long>(walked.size - walked.joinAt));
        EXPECT_TRUE(rejoined == file) << "the pieces joined are not the file";
    }
};

// Where the blocks between are another picture's of the same writer and tables (decoy.jpg
// after a cut in baseline.jpg), its data decodes on from the first piece with no fault, and a
// later cut leaving as many bytes out may decode as well: then none is taken.
TEST_F(JpegRejoinTest, EveryCutInTheDataJoinsTheTwoPiecesWhateverLiesBetween) {
    if (!CanDecodeJpeg()) GTEST_SKIP() << "this build decodes no JPEG";
    for (const char* name : kPictures) {
        const Bytes file = TwoPieceFixture(name);
        for (std::size_t block : {std::size_t{512}, std::size_t{4096}}) {
            const std::size_t cut = DataCut(file, block);
            ASSERT_GT(cut, 0u) << name;
            for (Filler filler : kFillers) {
                for (std::size_t blocks : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
                    SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut) + ", " +
                                 std::to_string(blocks) + " of " + std::to_string(block) +
                                 "-byte blocks of " + FillerName(filler));
                    const TwoPieceSource laid = LayInTwoPieces(file, cut, Fill(filler, block, blocks, file));
                    const WalkResult walked = WalkTwoWays(laid.bytes, laid.offset, true);
                    if (filler == Filler::OtherPicture && std::string(name) == "baseline.jpg") {
                        ExpectTheFileOrNone(walked, laid, file, cut);
                    } else {
                        ExpectTheFile(walked, laid, file, cut);
                    }
                }
            }
        }
    }
}

// A cut in the Huffman tables is proven by the data decoded with them; one in a comment,
// whose bytes nothing checks, only where unused blocks (zeros) follow it: every other cut in
// the comment would decode as well, with other bytes in it, so none is taken.
TEST_F(JpegRejoinTest, CutsInTheHeaderJoinWhereTheFileProvesThem) {
    if (!CanDecodeJpeg()) GTEST_SKIP() << "this build decodes no JPEG";
    struct HeaderCut {
        const char* name;
        std::size_t cut;
        bool checked;  // inside tables the data is decoded with
    };
    for (const HeaderCut& header : {HeaderCut{"restart.jpg", 512, true}, HeaderCut{"baseline.jpg", 512, false},
                                    HeaderCut{"baseline.jpg", 4096, false}}) {
        const Bytes file = TwoPieceFixture(header.name);
        ASSERT_LT(header.cut, Scans(file).front().start) << header.name;
        for (Filler filler : kFillers) {
            for (std::size_t blocks : {std::size_t{7}, std::size_t{64}}) {
                SCOPED_TRACE(std::string(header.name) + " cut at " + std::to_string(header.cut) + ", " +
                             std::to_string(blocks) + " blocks of " + FillerName(filler));
                const TwoPieceSource laid =
                    LayInTwoPieces(file, header.cut, Fill(filler, header.cut, blocks, file));
                const WalkResult walked = WalkTwoWays(laid.bytes, laid.offset, true);
                if (header.checked || filler == Filler::Zeros) {
                    ExpectTheFile(walked, laid, file, header.cut);
                } else {
                    EXPECT_EQ(walked.joinAt, 0u);
                }
            }
        }
    }
}

// Without the rest of the file, the walk gives what it gives without rejoining (no file, or
// the file read through the gap, marked as not decoding), never a join to something else.
TEST_F(JpegRejoinTest, NoJoinWhereTheRestIsNotThere) {
    if (!CanDecodeJpeg()) GTEST_SKIP() << "this build decodes no JPEG";
    for (const char* name : kPictures) {
        const Bytes file = TwoPieceFixture(name);
        const std::size_t cut = DataCut(file, 4096);
        for (Filler filler : kFillers) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut) + ", " + FillerName(filler) +
                         " after it");
            const TwoPieceSource laid = LayInTwoPieces(file, cut, Fill(filler, 4096, 16, file), 3 * 4096, false);
            const WalkResult walked = WalkTwoWays(laid.bytes, laid.offset, true);
            const WalkResult alone = WalkTwoWays(laid.bytes, laid.offset, false);
            EXPECT_EQ(walked.joinAt, 0u);
            EXPECT_EQ(walked.status, alone.status);
            EXPECT_EQ(walked.size, alone.size);
            if (walked.status != WalkStatus::DoesNotHold) {
                EXPECT_EQ(walked.decoding.verdict, DecodeCheck::Verdict::Faulty);
            }
        }
    }
}

// Another picture of the same writer, size and tables (decoy.jpg beside baseline.jpg): its
// rest, from about the place of the cut on, lies after the first piece. It is never taken,
// alone or with the file's own rest after it.
TEST_F(JpegRejoinTest, AnotherPicturesRestIsNeverTaken) {
    if (!CanDecodeJpeg()) GTEST_SKIP() << "this build decodes no JPEG";
    const Bytes file = TwoPieceFixture("baseline.jpg");
    const Bytes decoy = TwoPieceFixture("decoy.jpg");
    for (std::size_t block : {std::size_t{512}, std::size_t{4096}}) {
        const std::size_t cut = DataCut(file, block);
        for (std::size_t from : {cut - 5 * 512, cut, cut + 3 * 512}) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + ", the other's rest from " + std::to_string(from));
            Bytes rest(decoy.begin() + static_cast<long>(from), decoy.end());
            rest.resize((rest.size() + block - 1) / block * block + 2 * block, 0);
            const TwoPieceSource alone = LayInTwoPieces(file, cut, rest, 3 * 4096, false);
            EXPECT_EQ(WalkTwoWays(alone.bytes, alone.offset, true).joinAt, 0u);
            const TwoPieceSource both = LayInTwoPieces(file, cut, rest);
            ExpectTheFileOrNone(WalkTwoWays(both.bytes, both.offset, true), both, file, cut);
        }
    }
}

// A file that reads straight through a gap of zeros: without rejoining it is written
// through it, and said not to decode, with the decoder's complaint at a byte past the cut;
// with rejoining it is joined and decodes.
TEST_F(JpegRejoinTest, AFileThatReadsThroughAGapIsSaidNotToDecode) {
    if (!CanDecodeJpeg()) GTEST_SKIP() << "this build decodes no JPEG";
    const Bytes file = TwoPieceFixture("baseline.jpg");
    const std::size_t cut = DataCut(file, 4096);
    const TwoPieceSource laid = LayInTwoPieces(file, cut, Bytes(7 * 4096, 0));
    const WalkResult through = WalkTwoWays(laid.bytes, laid.offset, false);
    ASSERT_EQ(through.status, WalkStatus::Holds);
    EXPECT_EQ(through.size, file.size() + 7 * 4096);
    ASSERT_EQ(through.decoding.verdict, DecodeCheck::Verdict::Faulty);
    EXPECT_NE(DecodeComplaintText(through.decoding).find("JPEG"), std::string::npos)
        << DecodeComplaintText(through.decoding);
    EXPECT_GE(through.decoding.complaintAt, cut);
    EXPECT_LE(through.decoding.complaintAt, through.size);
    ExpectTheFile(WalkTwoWays(laid.bytes, laid.offset, true), laid, file, cut);
}

// Cancel is heard within a block of the look for a second piece, which then gives no join.
TEST_F(JpegRejoinTest, CancelIsHeardWhileTheSecondPieceIsLookedFor) {
    if (!CanDecodeJpeg()) GTEST_SKIP() << "this build decodes no JPEG";
    const Bytes file = TwoPieceFixture("baseline.jpg");
    const std::size_t cut = DataCut(file, 4096);
    TwoPieceSource laid = LayInTwoPieces(file, cut, Bytes(4096, 0), 3 * 4096, false);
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
    const WalkResult walked = WalkJpeg(reader);
    EXPECT_TRUE(reader.Stopped());
    EXPECT_EQ(walked.joinAt, 0u);
    EXPECT_LE(ReadsSoFar().bytes - before.bytes, 4 * kStructureBlockSize);
    g_stopRequested = 0;
}

// Every real JPEG of the project's fixtures decodes by libjpeg-turbo's verdict, and reads to
// its end through the decoder of the entropy-coded data, which finds no fault in it (except
// where it does not follow the coding: arithmetic).
TEST_F(JpegRejoinTest, EveryRealJpegDecodesAndReadsToItsEnd) {
    if (!CanDecodeJpeg()) GTEST_SKIP() << "this build decodes no JPEG";
    int pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VANTRELO_FIXTURES)) {
        if (entry.path().extension() != ".jpg") continue;
        SCOPED_TRACE(entry.path().string());
        const Bytes file = ReadBytes(entry.path());
        HitContext hit = HitAt(file, 0, "");
        WalkReader reader(hit);
        const WalkResult walked = WalkJpeg(reader);
        ASSERT_EQ(walked.status, WalkStatus::Holds);
        EXPECT_EQ(walked.decoding.verdict, DecodeCheck::Verdict::Clean);
        jpeg::JpegReading reading;
        jpeg::ReadFromStart(reader, walked.size, reading);
        if (entry.path().filename() == "arithmetic.jpg") {
            EXPECT_FALSE(reading.decodable);
        } else {
            EXPECT_TRUE(reading.endOfImage);
            EXPECT_EQ(reading.fault.fault, jpeg::Fault::None);
        }
        ++pictures;
    }
    EXPECT_GE(pictures, 12);
}

// Damage the walk does not see, and what the decoder says of it: its first complaint, about
// where the damage begins (the decoder reads a few bytes ahead) or past it.
TEST_F(JpegRejoinTest, DamagedPicturesAreSaidNotToDecodeWithTheFirstComplaint) {
    if (!CanDecodeJpeg()) GTEST_SKIP() << "this build decodes no JPEG";
    const Bytes file = TwoPieceFixture("restart.jpg");
    const std::size_t middle = DataCut(file, 512);
    struct Damage {
        const char* what;
        std::function<Bytes()> make;
        std::size_t from;  // the first byte damaged
        const char* complaint;
    };
    const Damage damages[] = {
        {"cut at the end of the source", [&] { return Bytes(file.begin(), file.begin() + static_cast<long>(middle)); },
         middle, "Premature end of JPEG file"},
        {"random bytes in its data", [&] {
             Bytes bytes = file;
             const Bytes junk = Junk(512, 3);
             for (std::size_t k = 0; k < junk.size(); ++k) bytes[middle + k] = junk[k] == 0xFF ? 0x17 : junk[k];
             return bytes;
         }, middle, "Corrupt JPEG data"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const Bytes bytes = damage.make();
        HitContext hit = HitAt(bytes, 0, "");
        WalkReader reader(hit);
        const WalkResult walked = WalkJpeg(reader);
        ASSERT_NE(walked.status, WalkStatus::DoesNotHold);
        ASSERT_EQ(walked.decoding.verdict, DecodeCheck::Verdict::Faulty);
        EXPECT_NE(DecodeComplaintText(walked.decoding).find(damage.complaint), std::string::npos)
            << DecodeComplaintText(walked.decoding);
        EXPECT_GE(walked.decoding.complaintAt + 64, damage.from);
        EXPECT_LE(walked.decoding.complaintAt, bytes.size());
    }
}

}  // namespace
}  // namespace vantrelo::testing
