// The ISO base media, FLAC and Matroska walkers on real files made by the make_fixtures.sh
// scripts of tests/fixtures/walkers/isobmff, flac and matroska: exact lengths among other
// bytes, the kind each brand or document type belongs to, damaged headers, files cut by the
// end of the source, and stray signatures in random bytes; then the signatures of every new
// kind in real programs, and a container of all the new kinds' fixtures carved through
// vantrelo-cli with the shipped catalogue's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "support/run_program.h"
#include "walker_cases.h"

namespace vantrelo::testing {
namespace {

std::size_t Find(const Bytes& bytes, const Bytes& what, std::size_t from = 0) {
    auto at =
        std::search(bytes.begin() + static_cast<long>(from), bytes.end(), what.begin(), what.end());
    EXPECT_NE(at, bytes.end());
    return static_cast<std::size_t>(at - bytes.begin());
}

void PutBe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
    }
}

std::uint32_t Be32At(const Bytes& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Where the frames of a FLAC file begin: past its metadata blocks.
std::size_t FlacFrames(const Bytes& flac) {
    std::size_t at = 4;
    for (bool last = false; !last;) {
        last = (flac[at] & 0x80) != 0;
        at += 4 +
              ((std::size_t{flac[at + 1]} << 16) | (std::size_t{flac[at + 2]} << 8) | flac[at + 3]);
    }
    return at;
}

using ContainerWalkersTest = WalkerCaseTest;

struct Exact {
    const char* group;
    const char* file;
    StructureWalker walker;
};

TEST_F(ContainerWalkersTest, RealFilesWalkToTheirExactLength) {
    const Exact cases[] = {
        {"isobmff", "plain.mp4", WalkMp4},      // the movie box last
        {"isobmff", "faststart.mp4", WalkMp4},  // and first
        {"isobmff", "fragmented.mp4", WalkMp4},
        {"isobmff", "large_size.mp4", WalkMp4},  // a 64-bit size
        {"isobmff", "zero_size.mp4", WalkMp4},   // size 0, as far as the sample tables say
        {"isobmff", "tone.m4a", WalkM4a},
        {"isobmff", "clip.mov", WalkMov},
        {"isobmff", "clip.3gp", Walk3gp},
        {"isobmff", "tone.m4a", WalkIsoMedia},
        {"isobmff", "clip.mov", WalkIsoMedia},
        {"flac", "mono.flac", WalkFlac},
        {"flac", "stereo24.flac", WalkFlac},      // side channels a bit wider
        {"flac", "small_blocks.flac", WalkFlac},  // verbatim subframes
        {"flac", "big_metadata.flac", WalkFlac},  // a picture and padding
        {"flac", "piped.flac", WalkFlac},         // no sample count: to the last frame
        {"flac", "tagged.flac", WalkFlac},        // an ID3v2 tag in front
        {"matroska", "clip.mkv", WalkMkv},
        {"matroska", "sound.mka", WalkMkv},
        {"matroska", "remuxed.mkv", WalkMkv},
        {"matroska", "clip.webm", WalkWebm},
        {"matroska", "live.webm", WalkWebm},  // a segment of unknown size
        {"matroska", "clip.mkv", WalkMatroska},
        {"matroska", "live.webm", WalkMatroska},
    };
    for (const Exact& c : cases) {
        SCOPED_TRACE(c.file);
        ExpectExact(WalkerFixture(c.group, c.file), c.walker);
    }
}

TEST_F(ContainerWalkersTest, ABoxOfSizeZeroIsSizedByTheSampleTablesAndSaysSo) {
    const WalkResult zero = WalkAmongJunk(WalkerFixture("isobmff", "zero_size.mp4"), WalkMp4);
    ASSERT_NE(zero.note, nullptr);
    EXPECT_STREQ(zero.note, "a box of size 0, to its last sample");
    EXPECT_EQ(WalkAmongJunk(WalkerFixture("isobmff", "faststart.mp4"), WalkMp4).note, nullptr);
    // Each track's last chunk 100 bytes further on: the file would end past its last byte.
    Bytes later = WalkerFixture("isobmff", "zero_size.mp4");
    for (std::size_t at = 0; at + 12 < later.size(); ++at) {
        if (std::memcmp(later.data() + at, "stco", 4) != 0) continue;
        const std::size_t last = at + 8 + 4 * Be32At(later, at + 8);
        PutBe32(later, last, Be32At(later, last) + 100);
    }
    const WalkResult cut = Walk(Concat({Junk(100, 5), later}), 100, WalkMp4);
    EXPECT_EQ(cut.status, WalkStatus::CutAtEnd);
}

TEST_F(ContainerWalkersTest, LiveClustersOfUnknownSizeAndTheFileAfterThem) {
    // Each cluster's size made unknown too (a two-byte size of all ones), as a recorder
    // that writes blocks as they come leaves it: the clusters end at the next cluster.
    Bytes live = WalkerFixture("matroska", "live.webm");
    std::size_t clusters = 0;
    for (std::size_t at = 0; at + 6 < live.size(); ++at) {
        if (Be32At(live, at) == 0x1F43B675 && (live[at + 4] & 0xC0) == 0x40) {
            live[at + 4] = 0x7F;
            live[at + 5] = 0xFF;
            ++clusters;
        }
    }
    ASSERT_GT(clusters, 1u);
    const Bytes next = WalkerFixture("matroska", "clip.webm");
    for (const Bytes& after : {Junk(777, 8), next}) {
        const WalkResult walked = Walk(Concat({Junk(100, 9), live, after}), 100, WalkWebm);
        EXPECT_EQ(walked.status, WalkStatus::Holds);
        EXPECT_EQ(walked.size, live.size());
    }
    // The source may end the file, with everything before it whole.
    const WalkResult atEnd = Walk(Concat({Junk(100, 9), live}), 100, WalkWebm);
    EXPECT_EQ(atEnd.status, WalkStatus::Holds);
    EXPECT_EQ(atEnd.size, live.size());
}

struct Broken {
    const char* what;
    const char* group;
    const char* file;
    StructureWalker walker;
    std::function<void(Bytes&)> damage;
};

TEST_F(ContainerWalkersTest, DamagedHeadersAndKindsOfOtherRowsGiveNoFile) {
    auto set = [](std::size_t at, Bytes value) {
        return [=](Bytes& b) {
            std::copy(value.begin(), value.end(), b.begin() + static_cast<long>(at));
        };
    };
    auto rename = [](const char* from, const char* to) {
        return [=](Bytes& b) {
            const std::size_t at = Find(b, Text(from));
            std::copy(to, to + 4, b.begin() + static_cast<long>(at));
        };
    };
    auto none = [](Bytes&) {};
    const std::vector<Broken> cases = {
        // ISO base media: the file type box, the movie box, and each row's brands.
        {"mp4: a file type box of 12 bytes", "isobmff", "plain.mp4", WalkMp4,
         set(0, {0, 0, 0, 12})},
        {"mp4: a file type box of 2 KiB", "isobmff", "plain.mp4", WalkMp4, set(0, {0, 0, 8, 0})},
        {"mp4: a file type box of 30 bytes", "isobmff", "plain.mp4", WalkMp4,
         set(0, {0, 0, 0, 30})},
        {"mp4: a control character in the brand", "isobmff", "plain.mp4", WalkMp4, set(8, {1})},
        {"mp4: one in a compatible brand", "isobmff", "plain.mp4", WalkMp4, set(17, {1})},
        {"mp4: no movie box", "isobmff", "plain.mp4", WalkMp4, rename("moov", "moox")},
        {"mp4: no movie header", "isobmff", "faststart.mp4", WalkMp4, rename("mvhd", "mvhx")},
        {"mp4: an unknown box in the movie", "isobmff", "faststart.mp4", WalkMp4,
         rename("trak", "trek")},
        {"mp4: a size 0 before the movie box", "isobmff", "plain.mp4", WalkMp4,
         [](Bytes& b) { PutBe32(b, Find(b, Text("mdat")) - 4, 0); }},
        {"mp4: a box smaller than its header", "isobmff", "plain.mp4", WalkMp4,
         [](Bytes& b) { PutBe32(b, Find(b, Text("mdat")) - 4, 4); }},
        {"mp4: a HEIF picture's brand", "isobmff", "plain.mp4", WalkMp4, set(8, Text("heic"))},
        {"mp4: an m4a", "isobmff", "tone.m4a", WalkMp4, none},
        {"mp4: a mov", "isobmff", "clip.mov", WalkMp4, none},
        {"mp4: a 3gp", "isobmff", "clip.3gp", WalkMp4, none},
        {"m4a: an mp4", "isobmff", "plain.mp4", WalkM4a, none},
        {"mov: an mp4", "isobmff", "plain.mp4", WalkMov, none},
        {"3gp: a mov", "isobmff", "clip.mov", Walk3gp, none},
        // FLAC: the tag, the stream information, the first frame.
        {"flac: a stream information block of 33 bytes", "flac", "mono.flac", WalkFlac,
         set(7, {33})},
        {"flac: another block first", "flac", "big_metadata.flac", WalkFlac, set(4, {0x04})},
        {"flac: blocks of 8 samples", "flac", "mono.flac", WalkFlac, set(8, {0, 8})},
        {"flac: a sample rate of 0", "flac", "mono.flac", WalkFlac,
         [](Bytes& b) {
             b[18] = b[19] = 0;
             b[20] &= 0x0F;
         }},
        {"flac: a reserved block type", "flac", "big_metadata.flac", WalkFlac,
         [](Bytes& b) { b[4 + 4 + 34] = (b[4 + 4 + 34] & 0x80) | 9; }},
        {"flac: the first frame's header CRC", "flac", "mono.flac", WalkFlac,
         [](Bytes& b) { b[FlacFrames(b) + 2] ^= 0x10; }},
        {"flac: a byte of the first frame's audio", "flac", "stereo24.flac", WalkFlac,
         [](Bytes& b) { b[FlacFrames(b) + 40] ^= 0x01; }},
        {"flac: no frame after the metadata", "flac", "mono.flac", WalkFlac,
         [](Bytes& b) { b[FlacFrames(b)] = 0; }},
        {"flac: a tag size byte above 7F", "flac", "tagged.flac", WalkFlac, set(7, {0x80})},
        {"flac: no marker after the tag", "flac", "tagged.flac", WalkFlac,
         [](Bytes& b) { b[Find(b, Text("fLaC"))] = 'F'; }},
        // Matroska: the header's elements, the segment, and each row's document type.
        {"mkv: EBML version 2", "matroska", "clip.mkv", WalkMkv,
         [](Bytes& b) {
             b[Find(b, {0x42, 0x86, 0x81}) + 3] = 2;
         }},
        {"mkv: an unknown element in the header", "matroska", "clip.mkv", WalkMkv,
         [](Bytes& b) {
             b[Find(b, {0x42, 0x87, 0x81}) + 1] = 0x88;
         }},
        {"mkv: a document type in capitals", "matroska", "clip.mkv", WalkMkv,
         rename("matr", "MATR")},
        {"mkv: no segment after the header", "matroska", "clip.mkv", WalkMkv,
         [](Bytes& b) {
             b[Find(b, {0x18, 0x53, 0x80, 0x67}) + 3] = 0x68;
         }},
        {"mkv: a segment a byte longer than its elements", "matroska", "clip.mkv", WalkMkv,
         [](Bytes& b) {
             b[Find(b, {0x18, 0x53, 0x80, 0x67}) + 11] += 1;
         }},
        {"webm: a cluster longer than the segment", "matroska", "clip.webm", WalkWebm,
         [](Bytes& b) {
             b[Find(b, {0x1F, 0x43, 0xB6, 0x75}) + 4] = 0x1F;
         }},
        {"webm: an unknown element first in a live segment", "matroska", "live.webm", WalkWebm,
         [](Bytes& b) {
             b[Find(b, {0x11, 0x4D, 0x9B, 0x74})] = 0x12;
         }},
        {"mkv: a webm", "matroska", "clip.webm", WalkMkv, none},
        {"webm: an mkv", "matroska", "clip.mkv", WalkWebm, none},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = WalkerFixture(c.group, c.file);
        c.damage(file);
        EXPECT_EQ(WalkAmongJunk(file, c.walker).status, WalkStatus::DoesNotHold);
    }
    // A HEIF picture is still an ISO base media file.
    Bytes heif = WalkerFixture("isobmff", "plain.mp4");
    std::copy_n("heic", 4, heif.begin() + 8);
    EXPECT_EQ(WalkAmongJunk(heif, WalkIsoMedia).status, WalkStatus::Holds);
}

TEST_F(ContainerWalkersTest, AFlacFileEndsBeforeItsFirstDamagedFrame) {
    // A later frame that fails its CRC ends the file at the frame before it.
    for (const char* name : {"small_blocks.flac", "piped.flac"}) {
        SCOPED_TRACE(name);
        Bytes flac = WalkerFixture("flac", name);
        flac[flac.size() - 20] ^= 0x04;
        const WalkResult walked = WalkAmongJunk(flac, WalkFlac);
        EXPECT_EQ(walked.status, WalkStatus::Holds);
        EXPECT_GT(walked.size, FlacFrames(flac));
        EXPECT_LT(walked.size, flac.size() - 20);
        EXPECT_EQ(flac[walked.size], 0xFF);  // a frame begins there
        EXPECT_EQ(flac[walked.size + 1] & 0xFE, 0xF8);
    }
    // The MPEG sounds of the tagged-MP3 row are no tagged FLAC files.
    for (const char* name : {"tagged.mp3", "bothtags.mp3", "mpeg2.mp3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WalkAmongJunk(WalkerFixture("media", name), WalkFlac).status,
                  WalkStatus::DoesNotHold);
    }
}

TEST_F(ContainerWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestOrNothing) {
    ExpectCuts({
        {"isobmff", "plain.mp4", WalkMp4, 1000, WalkStatus::CutAtEnd},     // in the media data
        {"isobmff", "faststart.mp4", WalkMp4, 500, WalkStatus::CutAtEnd},  // in the movie box
        {"isobmff", "zero_size.mp4", WalkMp4, 3000, WalkStatus::CutAtEnd},
        {"isobmff", "fragmented.mp4", WalkMp4, 2500, WalkStatus::CutAtEnd},
        {"isobmff", "plain.mp4", WalkMp4, 28, WalkStatus::DoesNotHold},  // the file type alone
        {"flac", "mono.flac", WalkFlac, 600, WalkStatus::CutAtEnd},      // in a frame
        {"flac", "piped.flac", WalkFlac, 5000, WalkStatus::CutAtEnd},
        {"flac", "big_metadata.flac", WalkFlac, 1000, WalkStatus::CutAtEnd},  // in the picture
        {"flac", "mono.flac", WalkFlac, 30, WalkStatus::DoesNotHold},  // in the stream information
        {"matroska", "clip.webm", WalkWebm, 1500, WalkStatus::CutAtEnd},
        {"matroska", "live.webm", WalkWebm, 1500, WalkStatus::CutAtEnd},
        {"matroska", "remuxed.mkv", WalkMkv, 4000, WalkStatus::CutAtEnd},
        {"matroska", "clip.mkv", WalkMkv, 20, WalkStatus::DoesNotHold},  // in the EBML header
    });
}

TEST_F(ContainerWalkersTest, StraySignaturesInRandomBytesGiveNoFile) {
    const std::vector<StrayHead> heads = {
        {Text(std::string("\0\0\0\x1C"
                          "ftypisom",
                          12)),
         WalkMp4},
        {Text(std::string("\0\0\0\x18"
                          "ftypM4A \0\0\0\0M4A ",
                          20)),
         WalkM4a},
        {Text(std::string("\0\0\0\x14"
                          "ftypqt  ",
                          12)),
         WalkMov},
        {Text(std::string("fLaC\0\0\0\x22\x10\0\x10\0", 12)), WalkFlac},
        {Text(std::string("ID3\x03\0\0\0\0\0\0fLaC\x80\0\0\x22", 18)), WalkFlac},
        {{0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x82, 0x81, 'w'}, WalkWebm},
        {{0x1A, 0x45, 0xDF, 0xA3, 0x8B, 0x42, 0x82, 0x88, 'm', 'a', 't', 'r', 'o', 's', 'k', 'a'},
         WalkMkv},
    };
    ExpectStraysRefused(heads, 300);
}

// Programs hold these signatures as constants and texts (the walkers' own among them);
// none of those places is a file.
TEST_F(ContainerWalkersTest, StraySignaturesInRealProgramsGiveNoFile) {
    struct Signature {
        Bytes bytes;
        std::size_t at;  // where the signature lies from the hit
        StructureWalker walker;
    };
    const Signature signatures[] = {
        {Text("PK\x03\x04"), 0, WalkZip}, {Text("%PDF-"), 0, WalkPdf},
        {Text("ftyp"), 4, WalkIsoMedia},  {Text("fLaC"), 0, WalkFlac},
        {Text("ID3"), 0, WalkFlac},       {{0x1A, 0x45, 0xDF, 0xA3}, 0, WalkMatroska},
    };
    std::size_t looked = 0;
    for (const std::string& program :
         {std::string(VANTRELO_CLI), std::string("/proc/self/exe"), std::string("/bin/sh")}) {
        const Bytes bytes = ReadBytes(program);
        if (bytes.empty()) continue;
        HitContext hit = HitAt(bytes, 0, "");
        for (const Signature& s : signatures) {
            for (auto at = std::search(bytes.begin(), bytes.end(), s.bytes.begin(), s.bytes.end());
                 at != bytes.end();
                 at = std::search(at + 1, bytes.end(), s.bytes.begin(), s.bytes.end())) {
                const auto offset = static_cast<std::size_t>(at - bytes.begin());
                if (offset < s.at) continue;
                hit.hitOffset = offset - s.at;
                WalkReader reader(hit);
                EXPECT_EQ(s.walker(reader).status, WalkStatus::DoesNotHold)
                    << program << " at " << hit.hitOffset;
                ++looked;
            }
        }
    }
    // The walkers' own constants are there (under Wine only the command line's program is
    // at hand).
    EXPECT_GT(looked, 5u);
}

TEST(ContainerWalkersCarvingTest, AContainerOfEveryNewKindComesBackByteForByte) {
    // The rows in catalogue order and the files each must give, each under its own
    // extension: the shipped rows name a docx, an epub and a sound-only Matroska file so.
    struct Row {
        const char* row;
        std::vector<std::pair<const char*, const char*>> files;  // group, name
    };
    const Row rows[] = {
        {"zip",
         {{"zip", "plain.zip"},
          {"zip", "streamed.zip"},
          {"zip", "zip64.zip"},
          {"zip", "letter.docx"},
          {"zip", "book.epub"},
          {"zip", "comment.zip"}}},
        {"pdf", {{"pdf", "updated_twice.pdf"}, {"pdf", "linearized.pdf"}}},
        {"mp4", {{"isobmff", "plain.mp4"}, {"isobmff", "fragmented.mp4"}}},
        {"m4a", {{"isobmff", "tone.m4a"}}},
        {"mov", {{"isobmff", "clip.mov"}}},
        {"3gp", {{"isobmff", "clip.3gp"}}},
        {"flai", {{"flac", "tagged.flac"}}},
        {"flac", {{"flac", "mono.flac"}, {"flac", "big_metadata.flac"}}},
        {"mkv", {{"matroska", "clip.mkv"}, {"matroska", "sound.mka"}}},
        {"webm", {{"matroska", "live.webm"}, {"matroska", "clip.webm"}}},
    };
    // Laid in an order of their own, so that the kinds interleave.
    std::vector<std::pair<const char*, const char*>> laid;
    for (const Row& row : rows) laid.insert(laid.end(), row.files.begin(), row.files.end());
    std::rotate(laid.begin(), laid.begin() + 7, laid.end());
    Bytes container;
    std::map<std::string, std::size_t> offsets;
    std::uint32_t seed = 60;
    for (const auto& [group, name] : laid) {
        const Bytes junk = Junk(500 + 91 * seed, seed);
        ++seed;
        container.insert(container.end(), junk.begin(), junk.end());
        offsets[name] = container.size();
        const Bytes file = WalkerFixture(group, name);
        container.insert(container.end(), file.begin(), file.end());
    }
    const Bytes end = Junk(3000, 99);
    container.insert(container.end(), end.begin(), end.end());

    TempDir dir;
    WriteBytes(dir / "container.bin", container);
    std::string kinds;
    for (const Row& row : rows) kinds += (kinds.empty() ? "" : ",") + std::string(row.row);
    // The shipped catalogue's sections of these rows, in its order, as a catalogue of their
    // own: the shipped one may hold more sections than a catalogue is read for.
    std::string catalogue;
    {
        const Bytes shipped = ReadBytes(VANTRELO_SHIPPED_CATALOGUE);
        const std::string text(shipped.begin(), shipped.end());
        for (std::size_t at = text.find("\n["); at != std::string::npos;) {
            const std::size_t next = text.find("\n[", at + 1);
            const std::string section = text.substr(at + 1, next - at);
            const std::string name = section.substr(1, section.find(']') - 1);
            for (const Row& row : rows) {
                std::string lower = name;
                for (char& c : lower) c = static_cast<char>(std::tolower(c));
                if (lower == row.row) catalogue += section + "\n";
            }
            at = next;
        }
    }
    WriteText(dir / "catalogue.ini", catalogue);
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"--threads", "2"}, std::vector<std::string>{"--per-kind"}}) {
        SCOPED_TRACE(mode[0]);
        std::filesystem::remove_all(dir / "out");
        std::vector<std::string> args = {"--catalogue", (dir / "catalogue.ini").string(), "--kinds",
                                         kinds};
        args.insert(args.end(), mode.begin(), mode.end());
        args.push_back((dir / "container.bin").string());
        args.push_back((dir / "out").string());
        ProgramResult run = RunProgram(VANTRELO_CLI, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;

        // Each row's files in the order they lie, numbered by extension, on from the rows
        // before.
        std::map<std::string, std::size_t> written;
        std::vector<std::string> names;
        for (const Row& row : rows) {
            std::vector<std::pair<const char*, const char*>> files = row.files;
            std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) {
                return offsets[a.second] < offsets[b.second];
            });
            for (const auto& [group, name] : files) {
                const std::string extension =
                    std::filesystem::path(name).extension().string().substr(1);
                char output[32];
                std::snprintf(output, sizeof output, "File%04zu.%s", ++written[extension],
                              extension.c_str());
                names.emplace_back(output);
                EXPECT_EQ(ReadBytes(dir / "out" / output), WalkerFixture(group, name))
                    << row.row << ": " << output << " should be " << name;
            }
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(ListNames(dir / "out"), names);
    }
}

}  // namespace
}  // namespace vantrelo::testing
