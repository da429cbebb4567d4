// The Photoshop and icon walkers on real files made by
// tests/fixtures/walkers/psd_ico/make_fixtures.sh: each file's exact length from junk around
// it, broken headers refused, files cut by the end of the source, stray signatures in random
// bytes and in real binaries, and the fixtures carved from a tar through vantrelo-cli with
// the shipped catalogue.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "probe_hit.h"
#include "support/run_program.h"
#include "walk_in_place.h"
#include "walker_fixtures.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kFolder =
    std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "psd_ico";

Bytes Fixture(const char* name) {
    return WalkerFixture("psd_ico", name);
}

// junk, file, junk: the file starts at before.
Bytes Between(std::size_t before, const Bytes& file, std::size_t after, std::uint32_t seed = 3) {
    return Concat({Junk(before, seed), file, Junk(after, seed + 1)});
}

std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// Where a psd's sections start: the image resources, the layer and mask information and
// the merged image data (at its compression code).
struct PsdSections {
    std::size_t resources, layers, image;
};

PsdSections SectionsOf(const Bytes& psd) {
    PsdSections s{};
    s.resources = 26 + 4 + Be32(psd, 26);
    s.layers = s.resources + 4 + Be32(psd, s.resources);
    s.image = s.layers + 4 + Be32(psd, s.layers);
    return s;
}

struct Walked {
    const char* fixture;
    StructureWalker walker;
};

const Walked kFixtures[] = {
    {"rgb.psd", WalkPsd},       {"rle.psd", WalkPsd},        {"grey16.psd", WalkPsd},
    {"cmyk.psd", WalkPsd},      {"indexed.psd", WalkPsd},    {"bitmap.psd", WalkPsd},
    {"layers.psd", WalkPsd},    {"zip_layers.psd", WalkPsd}, {"alpha.psd", WalkPsd},
    {"large.psb", WalkPsd},     {"sizes.ico", WalkIco},      {"png256.ico", WalkIco},
    {"colours16.ico", WalkIco}, {"pointer.cur", WalkIco},
};

class PsdIcoWalkersTest : public ProbeTest {};

TEST_F(PsdIcoWalkersTest, EachRealFileIsWalkedToItsLastByte) {
    for (const Walked& w : kFixtures) {
        SCOPED_TRACE(w.fixture);
        const Bytes file = Fixture(w.fixture);
        // The last offset puts the file across the walk's first 64 KiB block.
        for (std::size_t before : {std::size_t{0}, std::size_t{1234}, std::size_t{65000}}) {
            const WalkResult result = Walk(Between(before, file, 3000), before, w.walker);
            EXPECT_EQ(result.status, WalkStatus::Holds) << before;
            EXPECT_EQ(result.size, file.size()) << before;
        }
    }
}

struct Broken {
    const char* what;
    const char* fixture;
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;
};

TEST_F(PsdIcoWalkersTest, BrokenHeadersGiveNoFile) {
    const Bytes rle = Fixture("rle.psd");
    const PsdSections rleAt = SectionsOf(rle);
    ASSERT_GT(Be32(rle, rleAt.resources), 0u);
    const PsdSections layersAt = SectionsOf(Fixture("layers.psd"));
    const Bytes sizes = Fixture("sizes.ico");
    const std::size_t bitmap = Le32(sizes, 6 + 12);  // the first entry's image
    const std::size_t resourcesLength = rleAt.resources + 3;

    const std::vector<Broken> cases = {
        {"psd: version 3", "rle.psd", {{5, 3}}},
        {"psd: a reserved byte set", "rle.psd", {{9, 1}}},
        {"psd: no channels", "rle.psd", {{12, 0}, {13, 0}}},
        {"psd: 57 channels", "rle.psd", {{13, 57}}},
        {"psd: width 0", "rle.psd", {{18, 0}, {19, 0}, {20, 0}, {21, 0}}},
        {"psd: a height of 30,001", "rle.psd", {{14, 0}, {15, 0}, {16, 0x75}, {17, 0x31}}},
        {"psd: 7 bits a sample", "rle.psd", {{23, 7}}},
        {"psd: colour mode 5", "rle.psd", {{25, 5}}},
        {"psd: bitmap mode at 8 bits", "rle.psd", {{25, 0}}},
        {"psd: a palette of 767 bytes", "indexed.psd", {{28, 2}, {29, 0xFF}}},
        {"psd: a resource block without its signature", "rle.psd", {{rleAt.resources + 4, 'X'}}},
        {"psd: resources one byte longer than their blocks",
         "rle.psd",
         {{resourcesLength, static_cast<std::uint8_t>(rle[resourcesLength] + 1)}}},
        {"psd: layer information longer than its section",
         "layers.psd",
         {{layersAt.layers + 4, 0x7F}}},
        {"psd: zip-compressed merged data", "rle.psd", {{rleAt.image + 1, 2}}},
        {"psd: a row count past what a row packs to", "rle.psd", {{rleAt.image + 2, 0x7F}}},
        {"ico: type 3", "sizes.ico", {{2, 3}}},
        {"ico: no images", "sizes.ico", {{4, 0}}},
        {"ico: an entry's reserved byte 5", "sizes.ico", {{9, 5}}},
        {"ico: an image inside the directory", "sizes.ico", {{18, 6}, {19, 0}, {20, 0}, {21, 0}}},
        {"ico: an image of 8 bytes", "sizes.ico", {{14, 8}, {15, 0}, {16, 0}, {17, 0}}},
        {"ico: two planes", "sizes.ico", {{10, 2}}},
        {"ico: 33 bits a pixel", "sizes.ico", {{12, 33}}},
        {"ico: a bitmap header of 41 bytes", "sizes.ico", {{bitmap, 41}}},
        {"ico: a bitmap narrower than its entry",
         "sizes.ico",
         {{bitmap + 4, static_cast<std::uint8_t>(sizes[6] - 1)}}},
        {"ico: a bitmap of two planes", "sizes.ico", {{bitmap + 12, 2}}},
        {"ico: a PNG narrower than its entry says", "png256.ico", {{6, 32}}},
        {"cur: a hot spot past the width", "pointer.cur", {{10, 0xFF}, {11, 0}}},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = Fixture(c.fixture);
        for (const auto& [offset, value] : c.changes) {
            ASSERT_LT(offset, file.size());
            file[offset] = value;
        }
        const StructureWalker walker = file[0] == '8' ? WalkPsd : WalkIco;
        const WalkResult result = Walk(Between(77, file, 2000), 77, walker);
        EXPECT_EQ(result.status, WalkStatus::DoesNotHold) << result.size;
    }
}

TEST_F(PsdIcoWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestAndACutHeaderNothing) {
    for (const Walked& w : kFixtures) {
        SCOPED_TRACE(w.fixture);
        Bytes file = Fixture(w.fixture);
        const Bytes header(file.begin(), file.begin() + 10);
        EXPECT_EQ(Walk(Between(300, header, 0), 300, w.walker).status, WalkStatus::DoesNotHold);
        file.resize(file.size() * 2 / 3);
        const WalkResult result = Walk(Between(300, file, 0), 300, w.walker);
        EXPECT_EQ(result.status, WalkStatus::CutAtEnd);
        EXPECT_EQ(result.size, file.size());
    }
    // An icon's directory alone shows nothing of its images: no file.
    Bytes directory = Fixture("sizes.ico");
    directory.resize(6 + 3 * 16 + 10);
    EXPECT_EQ(Walk(Between(300, directory, 0), 300, WalkIco).status, WalkStatus::DoesNotHold);
}

TEST_F(PsdIcoWalkersTest, StraySignaturesInRandomBytesGiveNoFile) {
    struct Stray {
        const char* what;
        Bytes signature;
        StructureWalker walker;
    };
    const std::vector<Stray> strays = {
        {"psd", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0}, WalkPsd},
        {"psb", {'8', 'B', 'P', 'S', 0, 2, 0, 0, 0, 0, 0, 0}, WalkPsd},
        {"ico", {0, 0, 1, 0, 1, 0}, WalkIco},
        {"ico of 16 pixels", {0, 0, 1, 0, 1, 0, 16, 16, 0, 0}, WalkIco},
        {"cur", {0, 0, 2, 0, 2, 0}, WalkIco},
    };
    for (const Stray& s : strays) {
        SCOPED_TRACE(s.what);
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            Bytes source = Junk(20000, seed);
            std::copy(s.signature.begin(), s.signature.end(), source.begin() + 100);
            const WalkResult result = Walk(source, 100, s.walker);
            EXPECT_EQ(result.status, WalkStatus::DoesNotHold) << seed << ": " << result.size;
        }
    }
}

TEST_F(PsdIcoWalkersTest, StraySignaturesInRealBinariesGiveNoFile) {
    for (const std::filesystem::path& binary : RealBinaries()) {
        SCOPED_TRACE(binary.string());
        EXPECT_TRUE(FilesAtTags(binary, "8BPS", 0, WalkPsd).empty());
        EXPECT_TRUE(FilesAtTags(binary, std::string("\0\0\1\0", 4), 0, WalkIco).empty());
        EXPECT_TRUE(FilesAtTags(binary, std::string("\0\0\2\0", 4), 0, WalkIco).empty());
    }
}

// Damaged copies of every fixture, most damage in the headers: a walk never claims more than
// the source holds, and a file it takes whole lies inside it.
TEST_F(PsdIcoWalkersTest, DamagedFilesNeverClaimMoreThanTheSource) {
    std::mt19937 random(2027);
    for (const Walked& w : kFixtures) {
        SCOPED_TRACE(w.fixture);
        const Bytes file = Fixture(w.fixture);
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = file;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int k = 0; k < changes; ++k) {
                const std::size_t span =
                    random() % 2 == 0 ? std::min<std::size_t>(80, file.size()) : file.size();
                damaged[random() % span] = static_cast<std::uint8_t>(random());
            }
            const Bytes source =
                Between(20, damaged, random() % 2 == 0 ? 0 : 600, static_cast<std::uint32_t>(round));
            const WalkResult result = Walk(source, 20, w.walker);
            ASSERT_LE(result.size, source.size() - 20) << round;
            if (result.status == WalkStatus::DoesNotHold) ASSERT_EQ(result.size, 0u) << round;
            if (result.status == WalkStatus::CutAtEnd) ASSERT_EQ(result.size, source.size() - 20);
        }
    }
}

std::map<std::string, std::pair<std::size_t, std::size_t>> TarMembers(const Bytes& tar) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> members;
    for (std::size_t header = 0; header + 512 <= tar.size();) {
        if (tar[header] == 0) break;
        std::string name(reinterpret_cast<const char*>(&tar[header]));
        std::string octal(reinterpret_cast<const char*>(&tar[header + 124]), 11);
        const std::size_t size = std::stoull(octal, nullptr, 8);
        members[name.substr(name.rfind('/') + 1)] = {header + 512, size};
        header += 512 + (size + 511) / 512 * 512;
    }
    return members;
}

TEST(PsdIcoCarvingTest, EveryFixtureInATarComesBackByteForByte) {
    const Bytes tar = ReadBytes(kFolder / "psd_ico.tar");
    ASSERT_FALSE(tar.empty());
    const auto members = TarMembers(tar);
    // By kind, the members in the order they lie in the tar.
    const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
        {"psd",
         {"alpha.psd", "bitmap.psd", "cmyk.psd", "grey16.psd", "indexed.psd", "layers.psd",
          "rgb.psd", "rle.psd", "zip_layers.psd"}},
        {"psb", {"large.psb"}},
        {"ico", {"colours16.ico", "png256.ico", "sizes.ico"}},
        {"cur", {"pointer.cur"}},
    };
    TempDir dir;
    const auto destination = dir / "out";
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds",
                                  "psd,psb,ico,cur", (kFolder / "psd_ico.tar").string(),
                                  destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& [kind, files] : kinds) {
        int number = 0;
        for (const std::string& member : files) {
            SCOPED_TRACE(member);
            ASSERT_EQ(members.count(member), 1u);
            const Bytes expected = ReadBytes(kFolder / member);
            ASSERT_EQ(members.at(member).second, expected.size());
            char name[32];
            std::snprintf(name, sizeof name, "File%04d.%s", ++number, kind.c_str());
            names.emplace_back(name);
            EXPECT_EQ(ReadBytes(destination / name), expected) << name;
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListNames(destination), names);
}

}  // namespace
}  // namespace vantrelo::testing
