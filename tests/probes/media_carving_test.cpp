// Real files of every kind with a size rule, made by tests/fixtures/media/make_fixtures.sh and
// packed into a tar archive, carved through vantrelo-cli with the shipped catalogue less its
// structure keys. Each expected size is what the kind's rule gives for that file, not the
// file's real length: the rules are estimates, and some look past their own file into the
// archive.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

const std::filesystem::path kMedia = std::filesystem::path(VANTRELO_FIXTURES) / "media";

struct Member {
    std::uint64_t offset;
    std::uint64_t size;
};

// The members of a ustar archive: where each one's data starts, and its length.
std::map<std::string, Member> TarMembers(const Bytes& tar) {
    std::map<std::string, Member> members;
    for (std::size_t header = 0; header + 512 <= tar.size();) {
        if (tar[header] == 0) break;
        std::string name(reinterpret_cast<const char*>(&tar[header]));
        std::string octal(reinterpret_cast<const char*>(&tar[header + 124]), 11);
        std::uint64_t size = std::stoull(octal, nullptr, 8);
        members[name] = {header + 512, size};
        header += 512 + (size + 511) / 512 * 512;
    }
    return members;
}

struct Expected {
    const char* member;
    const char* kind;
    std::int64_t ruleSize;  // before the clamp to the end of the archive; 0: no file
    const char* why;
};

const Expected kExpected[] = {
    {"picture.bmp", "bmp", 2358, "the size field at +2 (no rule: the catalogue's offset)"},
    {"picture.pcx", "pcx", 1924,
     "128 + 1,027 bytes of 30 lines of 40 (the line target is the vertical resolution, 30) "
     "+ 769 for version 5"},
    {"truecolour.png", "png", 1200, "40 x 30 x 1 for colour type 2"},
    {"palette.png", "png", 3600, "40 x 30 x 3 for colour type 3"},
    {"picture.dds", "dds", 6272, "32 x 32 x 6 + 128"},
    {"picture.gif", "gif", 1200, "40 x 30"},
    {"picture.tga", "tga", 6000, "40 x 30 x 5"},
    {"picture.tif", "tif", 4800, "width 40 x height 30, the first two entries, x 4"},
    {"tone.ogg", "ogg", 2980, "its three pages, the last of type 4"},
    {"tone.au", "au", 3232, "data size 0C80's low half + 32"},
    {"tone.aif", "aif", 0x0C880000 + 74,
     "bytes +44 to +47 (the SSND size's low half and its offset's high half) + 74"},
    {"tone.wma", "wma", 3825,
     "the File Size of clip.wmv, whose properties object is the last 53 65 68 in the 65,535 "
     "bytes from the hit"},
    {"clip.wmv", "wma", 3825, "its own File Size"},
    {"tone.wma", "wmv", 3825, "as for wma"},
    {"clip.wmv", "wmv", 3825, "as for wma"},
    {"tone.voc", "voc", 3240, "block length 1,604 x 16 bits / 8 x 1 channel + 32"},
    {"tune.mid", "mid", 524288, "the fixed size"},
    {"clip.smk", "smk", 384, "32 x 24 x 5 frames / 10"},
    {"baseline.jpg", "jpg", 1536, "its FF C0 frame, 64 x 48, halved"},
    {"progressive.jpg", "jpg", 0, "no FF C0 from the hit to the window's end"},
};

TEST(MediaCarvingTest, EachKindsRuleSizesItsRealFileInAnArchive) {
    const Bytes tar = ReadBytes(kMedia / "media.tar");
    ASSERT_FALSE(tar.empty());
    const std::map<std::string, Member> members = TarMembers(tar);

    std::map<std::string, std::vector<const Expected*>> byKind;
    for (const Expected& e : kExpected) byKind[e.kind].push_back(&e);

    // The shipped kinds without their walkers: what a catalogue that asks for the
    // estimates gets. The Targa rows for files with an ID field leave byte 0 open, so only
    // their walker tells their hits from the other rows'; without it they are left out.
    TempDir catalogueDir;
    const auto catalogue = catalogueDir / "estimates.ini";
    {
        std::ifstream shipped(VANTRELO_SHIPPED_CATALOGUE);
        std::ofstream estimates(catalogue);
        std::string section;
        bool walkerOnly = false;
        auto flush = [&] {
            if (!walkerOnly) estimates << section;
            section.clear();
            walkerOnly = false;
        };
        for (std::string line; std::getline(shipped, line);) {
            if (line.rfind('[', 0) == 0) flush();
            if (line == "structure=tgaid") walkerOnly = true;
            if (line.rfind("structure=", 0) != 0) section += line + '\n';
        }
        flush();
    }

    for (const auto& [kind, files] : byKind) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const auto destination = dir / "out";
        ProgramResult run =
            RunProgram(VANTRELO_CLI, {"--catalogue", catalogue.string(), "--kinds", kind,
                                      (kMedia / "media.tar").string(), destination.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;

        std::vector<std::string> names;
        for (const Expected* e : files) {
            SCOPED_TRACE(std::string(e->member) + ": " + e->why);
            ASSERT_EQ(members.count(e->member), 1u);
            const Member member = members.at(e->member);
            // The real file is there whole; the rule's size is cut at the archive's end.
            ASSERT_EQ(ReadBytes(kMedia / e->member).size(), member.size);
            const auto rest = static_cast<std::int64_t>(tar.size() - member.offset);
            const std::int64_t size = std::min(e->ruleSize, rest);
            if (size <= 0) continue;
            char name[32];
            std::snprintf(name, sizeof name, "File%04zu.%s", names.size() + 1, kind.c_str());
            names.emplace_back(name);
            const auto start = tar.begin() + static_cast<long>(member.offset);
            EXPECT_EQ(ReadBytes(destination / name), Bytes(start, start + size)) << name;
        }
        EXPECT_EQ(ListNames(destination), names);
        EXPECT_EQ(run.out,
                  "Operation finished.\nFound: " + std::to_string(names.size()) + " file(s).\n");
    }
}

}  // namespace
}  // namespace vantrelo::testing
