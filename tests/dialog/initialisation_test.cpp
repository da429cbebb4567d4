// What the window shows when it opens: the prompts, the idle status line and progress bar,
// one row per catalogue section; without a catalogue the window ends before it shows.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>

#include "catalogue/format_table.h"

#include "tests/dialog/dialog_fixture.h"

namespace vantrelo::testing {
namespace {

using InitialisationTest = DialogTest;

TEST_F(InitialisationTest, TheWindowOpensIdleWithOneRowPerKind) {
    g_scanRunning = 1;
    Open(kMixedCatalogue);
    EXPECT_EQ(g_scanRunning, 0);
    EXPECT_EQ(face.status, "Ready...");
    EXPECT_EQ(face.progress, 0);
    EXPECT_EQ(face.progressResets, 1);
    EXPECT_EQ(face.prompts[IDC_SOURCE_PATH], "File to scan:");
    EXPECT_EQ(face.prompts[IDC_DESTINATION_PATH], "Destination directory for ripped files:");
    const char* const extensions[] = {"BMP", "WAV", "GIF", "TGA", "AVI", "MID", "XYZ"};
    const FormatCategory categories[] = {Graphics, Audio, Other, Other, Video, Audio, Other};
    ASSERT_EQ(face.rows.size(), std::size(extensions));
    for (std::size_t row = 0; row < face.rows.size(); ++row) {
        EXPECT_EQ(face.rows[row].extension, extensions[row]);
        EXPECT_EQ(face.rows[row].category, categories[row]);
        EXPECT_FALSE(face.rows[row].selected);
    }
    EXPECT_TRUE(face.messages.empty());
}

// A catalogue larger than the list: the status line says how much was left out, from where.
TEST_F(InitialisationTest, ACatalogueLargerThanTheListIsSaidSo) {
    std::string catalogue;
    for (int section = 0; section < kMaxCatalogueSections + 4; ++section) {
        char name[16];
        std::snprintf(name, sizeof name, "K%03d", section);
        catalogue += std::string("[") + name + "]\ntype=Other\nname=Kind\nheader_0=01\n";
    }
    Open(catalogue);
    EXPECT_EQ(face.rows.size(), static_cast<std::size_t>(kMaxCatalogueSections));
    EXPECT_EQ(face.status, "The list holds " + std::to_string(kMaxCatalogueSections) +
                               " kinds; 4 more, from [K" + std::to_string(kMaxCatalogueSections) +
                               "] on, are left out.");
    // A catalogue that fits, opened next, leaves the status at its idle text.
    FakeFace next;
    WriteText(dir / "small.ini", kMixedCatalogue);
    InitialiseMainDialog(next, PathText(dir / "small.ini").c_str());
    EXPECT_EQ(next.status, "Ready...");
}

// A value not read as written is said on the status line, the first one and how many more.
TEST_F(InitialisationTest, CatalogueValuesNotReadAsWrittenAreSaid) {
    Open("[K1]\nheader_0=42\nsizeoffset=123\n");
    EXPECT_EQ(face.status, "[K1] sizeoffset=123 is read as 12: the field holds two digits");
    FakeFace next;
    WriteText(dir / "more.ini",
              "[K1]\nheader_0=ZZ\nsizeoffset=-5\n[K2]\nheader_0=42\n"
              "sizeoffset=1000\n");
    InitialiseMainDialog(next, PathText(dir / "more.ini").c_str());
    EXPECT_EQ(next.status,
              "[K1] header_0=ZZ is read as the byte 00: it is no hexadecimal byte (00 to FF) (and "
              "2 more: vantrelo-cli --list names them)");
}

TEST_F(InitialisationTest, WithoutACatalogueTheWindowEnds) {
    const std::string missing = PathText(dir / "missing.ini");
    InitialiseMainDialog(face, missing.c_str());
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].text, "Couldn't load file '" + missing + "'.");
    EXPECT_EQ(face.messages[0].owner, MessageOwner::None);
    EXPECT_EQ(face.endedWith, std::vector<int>{0});
}

// A folder, a pipe or a text too large as the catalogue: the loader's message says why, and
// the window ends (the pipe never opened: the test would wait on it).
TEST_F(InitialisationTest, ACatalogueNoneCanBeReadFromSaysWhy) {
    std::filesystem::create_directory(dir / "folder.ini");
    WriteText(dir / "large.ini", "[BMP]\nheader_0=42\nname=" + std::string(2u << 20, 'x') + "\n");
    struct Case {
        const char* file;
        const char* why;
    };
    std::vector<Case> cases = {
        {"folder.ini", "It is a directory."},
        {"large.ini",
         "It is 2097176 bytes, more than the 1 MiB a catalogue may be: the value of [BMP] name "
         "alone holds 1048553 characters and more."},
    };
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
    cases.push_back({"pipe.ini", "It is a named pipe."});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FakeFace opened;
        const std::string path = PathText(dir / c.file);
        InitialiseMainDialog(opened, path.c_str());
        ASSERT_EQ(opened.messages.size(), 1u);
        EXPECT_EQ(opened.messages[0].text, "Couldn't load file '" + path + "'.\n\n" + c.why);
        EXPECT_EQ(opened.endedWith, std::vector<int>{0});
    }
}

}  // namespace
}  // namespace vantrelo::testing
