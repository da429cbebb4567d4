// The INI reader: what the catalogue loader relies on from a profile-string service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/profile_reader.h"
#include "support/native_path.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {
namespace {

// Loads INI texts from a temporary file into a ProfileFile, then asks it for values by section and
// key or for the list of section names. A new load replaces what the previous one held, which lets
// a test go through many texts with one object. A missing section, a missing key and an empty
// value all read as empty text here, so Get cannot tell them apart.
class ProfileReaderTest : public ::testing::Test {
  protected:
    // A failed ASSERT leaves only this helper, not the test that called it.
    void Load(const std::string& text) {
        WriteText(dir / "p.ini", text);
        ASSERT_TRUE(profile.Load(PathText(dir / "p.ini").c_str()));
    }
    std::string Get(const char* section, const char* key) {
        char buffer[2000];
        profile.GetString(section, key, buffer, sizeof buffer);
        return buffer;
    }
    std::vector<std::string> Names() {
        char buffer[2000];
        std::size_t used = profile.GetSectionNames(buffer, sizeof buffer);
        std::vector<std::string> names;
        // The names lie one after the other, each closed by a NUL, so the next starts one past the
        // length of the last. For "BMP" and "WAV" used is 8, and i goes 0, 4, 8.
        for (std::size_t i = 0; i < used; i += names.back().size() + 1)
            names.emplace_back(buffer + i);
        return names;
    }
    TempDir dir;
    ProfileFile profile;
};

struct ValueCase {
    const char* line;
    const char* key;
    const char* value;
};

TEST_F(ProfileReaderTest, ValuesAreTrimmedUnquotedAndFoundIgnoringCase) {
    // Quotes are removed only as a matching pair around the value; mixed or single ones stay. The
    // first equals sign divides the line, so "a=b" survives as a value, and a semicolon starts a
    // comment only at the beginning of a line.
    const ValueCase cases[] = {
        {"type=Graphics", "type", "Graphics"},
        {"  TYPE  =  Graphics files  ", "type", "Graphics files"},
        {"type=\"Graphics\"", "type", "Graphics"},
        {"type='Audio'", "Type", "Audio"},
        {"type=\"Audio'", "type", "\"Audio'"},
        {"type=\"", "type", "\""},
        {"type=", "type", ""},
        {"type=a=b", "type", "a=b"},
        {"type\t=\tVideo\t", "type", "Video"},
        {"type=x ; not a comment", "type", "x ; not a comment"},
        {"; type=Graphics", "type", ""},
        {"type", "type", ""},
        {"name=x", "type", ""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        Load(std::string("[BMP]\n") + c.line + "\n");
        EXPECT_EQ(Get("bmp", c.key), c.value);
    }
}

TEST_F(ProfileReaderTest, LineEndsOfEveryKindAndTheFirstOccurrenceAnswers) {
    // This one text mixes CR LF, CR and LF line ends, has blanks inside a section's brackets, a
    // key before any section and a last line with no end.
    Load(
        "stray=1\r\n[BMP]\r\ntype=Graphics\r\ntype=Audio\r\n\r\n[ WAV "
        "]\rname=w\r[bmp]\ntype=Video\n"
        "name=second\n[MID]");
    // The list keeps repeated sections and their spelling, while a lookup ignores case and stops
    // at the first match.
    EXPECT_EQ(Names(), (std::vector<std::string>{"BMP", "WAV", "bmp", "MID"}));
    EXPECT_EQ(Get("BMP", "type"), "Graphics");
    EXPECT_EQ(Get("bmp", "name"), "");  // the second [bmp] is never looked at
    EXPECT_EQ(Get("wav", "name"), "w");
    EXPECT_EQ(Get("MID", "type"), "");
    EXPECT_EQ(Get("none", "type"), "");
    EXPECT_EQ(Get("BMP", "stray"), "");
}

TEST_F(ProfileReaderTest, TheNameListIsCutAtTheBufferAsThePlatformDoes) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "[S" + std::to_string(1000 + i) + "]\n";
    Load(text);  // 300 names of 5 characters: 1,800 bytes; cut at 2,000 - 2
    char buffer[100];
    bool cut = false;
    // Two bytes of the 100 are kept for the closing NULs. Sixteen names of 6 bytes, NUL included,
    // fill 96, which leaves room for two characters of the seventeenth.
    EXPECT_EQ(profile.GetSectionNames(buffer, sizeof buffer, &cut), 98u);
    EXPECT_TRUE(cut);
    EXPECT_EQ(buffer[98], '\0');
    EXPECT_EQ(buffer[99], '\0');
    EXPECT_EQ(std::string(buffer + 96), "S1");  // the last name is cut, then two NULs
    char value[4];
    WriteText(dir / "v.ini", "[A]\nname=123456789\n");
    ASSERT_TRUE(profile.Load(PathText(dir / "v.ini").c_str()));
    // Four bytes hold three characters and the NUL; the returned length does not count the NUL.
    EXPECT_EQ(profile.GetString("A", "name", value, sizeof value), 3u);
    EXPECT_EQ(std::string(value), "123");
}

TEST_F(ProfileReaderTest, WhatIsNoCatalogueCannotBeLoaded) {
    EXPECT_FALSE(profile.Load(PathText(dir / "missing.ini").c_str()));
    // A directory can be named like a file but has no text to read, so it fails as the missing
    // file does. An empty file, below, does load.
    EXPECT_FALSE(profile.Load(PathText(dir.path()).c_str()));
    WriteText(dir / "empty.ini", "");
    EXPECT_TRUE(profile.Load(PathText(dir / "empty.ini").c_str()));
    EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace vantrelo::testing
