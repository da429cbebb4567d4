// Loading the catalogue into the format table and the list.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/compile_signature.h"
#include "catalogue/format_table.h"
#include "catalogue/load_format_definitions.h"
#include "core/messages.h"
#include "support/native_path.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {
namespace {

class LoadFormatDefinitionsTest : public ::testing::Test {
  protected:
    void Load(const std::string& text) {
        WriteText(dir / "Vantrelo.ini", text);
        LoadFormatDefinitions(host, PathText(dir / "Vantrelo.ini").c_str());
    }
    TempDir dir;
    RecordingHost host;
};

// Row i of the list and entry i of FormatTable must describe the same section, in the order of the
// file rather than sorted by name or type. The three sections are in no alphabetical order, so
// sorting would show.
TEST_F(LoadFormatDefinitionsTest, RowsAndEntriesFollowTheSectionsInFileOrder) {
    Load(
        "[WAV]\ntype=Audio\nname=Wave\nheader_0=52\nsizeoffset=4\n"
        "[BMP]\ntype=Graphics\nname=Bitmap\nheader_1=4D\n"
        "[MID]\ntype=Video\n");
    ASSERT_EQ(host.rows.size(), 3u);
    const char* order[] = {"WAV", "BMP", "MID"};
    const FormatCategory categories[] = {Audio, Graphics, Video};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host.rows[static_cast<std::size_t>(i)].extension, order[i]);
        EXPECT_STREQ(FormatTable[i].extension, order[i]);
        EXPECT_EQ(host.rows[static_cast<std::size_t>(i)].category, categories[i]);
        EXPECT_FALSE(host.rows[static_cast<std::size_t>(i)].selected);
    }
    EXPECT_EQ(host.rows[0].name, "Wave");
    EXPECT_STREQ(FormatTable[0].header[0], "52");
    // A key that is not in the section leaves its field empty, which compiles to a wildcard. The
    // number in the key is the index: [BMP] gives only header_1, and its text lands at index 1.
    EXPECT_STREQ(FormatTable[0].header[1], "");
    EXPECT_STREQ(FormatTable[0].sizeoffset, "4");
    EXPECT_STREQ(FormatTable[1].header[1], "4D");
    EXPECT_TRUE(host.messages.empty());
}

// Another case, a longer text that merely starts with a known type, and a missing type all fall to
// Other; none of them is an error.
TEST_F(LoadFormatDefinitionsTest, TheCategoryComparesTheWholeTypeExactly) {
    Load(
        "[A]\ntype=Graphics\n[B]\ntype=graphics\n[C]\ntype=GRAPHICS\n[D]\ntype=Graphics files\n"
        "[E]\n[F]\ntype=Audio\n[G]\ntype=Video\n[H]\ntype=Other\n");
    std::vector<FormatCategory> got;
    for (const ListedRow& row : host.rows) got.push_back(row.category);
    EXPECT_EQ(got, (std::vector<FormatCategory>{Graphics, Other, Other, Other, Other, Audio, Video,
                                                Other}));
    // Row 4 is [E], which has no keys: it is still listed, with an empty type and name.
    EXPECT_EQ(host.rows[4].type, "");
    EXPECT_EQ(host.rows[4].name, "");
}

// No file is written first, so the load finds nothing at the path. One message is shown, the
// dialog is ended once with 0, and no row is added.
TEST_F(LoadFormatDefinitionsTest, AMissingCatalogueIsReportedWithNoOwnerAndEndsTheDialog) {
    LoadFormatDefinitions(host, PathText(dir / "Vantrelo.ini").c_str());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Couldn't load file '" + (dir / "Vantrelo.ini").string() + "'.");
    EXPECT_EQ(host.messages[0].title, kTitleError);
    EXPECT_EQ(host.messages[0].owner, MessageOwner::None);
    EXPECT_EQ(host.endedWith, std::vector<int>{0});
    EXPECT_TRUE(host.rows.empty());
}

// Each value is cut to what its field holds besides the closing NUL: 50 characters of type to 19,
// 5000 of name to 199, and the header and size texts to two. The cut happens on the text, before
// any number is read from it, so 123 becomes 12.
TEST_F(LoadFormatDefinitionsTest, OverLongValuesAreCutToTheirFields) {
    std::string longName(5000, 'n');
    Load("[ABCD]\ntype=" + std::string(50, 't') + "\nname=" + longName +
         "\nheader_0=4D5\nsizeoffset=123\n");
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(std::strlen(FormatTable[0].type), 19u);
    EXPECT_EQ(std::strlen(FormatTable[0].name), 199u);
    EXPECT_STREQ(FormatTable[0].header[0], "4D");
    EXPECT_STREQ(FormatTable[0].sizeoffset, "12");
    // A section name longer than 49 characters is cut, so its keys are not found; the
    // extension keeps its first four characters.
    host.rows.clear();
    Load("[ABCDEFGH" + std::string(60, 'x') + "]\ntype=Audio\nheader_0=4D\n");
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_STREQ(FormatTable[0].extension, "ABCD");
    EXPECT_STREQ(FormatTable[0].type, "");
    EXPECT_STREQ(FormatTable[0].header[0], "");
}

// n sections [K0], [K1], ... each of type Audio, their names padded with q to length.
std::string NumberedSections(int n, std::size_t length = 0) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        std::string name = "K" + std::to_string(i);
        if (name.size() < length) name.resize(length, 'q');
        text += "[" + name + "]\ntype=Audio\n";
    }
    return text;
}

TEST_F(LoadFormatDefinitionsTest, TheListHoldsTheFirstSectionsAndSaysWhatItLeftOut) {
    struct Case {
        int sections;
        std::size_t nameLength;
        int kept;
    };
    // The cases go up to the limit on sections, one past it and far past it, then to the limit of
    // the name buffer. In the last one 126 names take 12726 bytes and 127 would take 12827, so the
    // buffer and not the number of sections decides.
    const Case cases[] = {
        {50, 0, 50},
        {56, 0, 56},
        {kMaxCatalogueSections, 0, kMaxCatalogueSections},
        {kMaxCatalogueSections + 1, 0, kMaxCatalogueSections},
        {300, 0, kMaxCatalogueSections},
        // As many names as the list holds, each of the longest length kept, fill its
        // buffer exactly: all are there.
        {kMaxCatalogueSections, kSectionNameBlock - 1, kMaxCatalogueSections},
        // Names of 100 characters (101 bytes with the NUL) overflow the buffer inside the
        // 127th; that cut name is left out with the rest.
        {200, 100, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sections) + " sections, names of " +
                     std::to_string(c.nameLength));
        host.rows.clear();
        Load(NumberedSections(c.sections, c.nameLength));
        ASSERT_EQ(host.rows.size(), static_cast<std::size_t>(c.kept));
        // The last row shows that the first sections were kept and none was skipped. An extension
        // holds four characters, so with 126 kept and padded names the last one is K125, and with
        // 50 plain ones it is K49.
        EXPECT_EQ(host.rows.back().extension, ("K" + std::to_string(c.kept - 1)).substr(0, 4));
        // A name that fits its block finds its keys again and so has its type. One of 100
        // characters is cut in the list, no section has the cut name, and the type stays empty.
        EXPECT_EQ(host.rows.back().type, c.nameLength < kSectionNameBlock ? "Audio" : "");
        CatalogueOverflow overflow = LastCatalogueOverflow();
        EXPECT_EQ(overflow.leftOut, c.sections - c.kept);
        if (c.sections == c.kept) {
            // kept is 0, not the number of rows, when nothing was left out; it carries a count
            // only together with leftOut.
            EXPECT_EQ(overflow.kept, 0);
            EXPECT_EQ(overflow.firstLeftOut, "");
            continue;
        }
        EXPECT_EQ(overflow.kept, c.kept);
        // The first section left out is named in full, not cut: with 126 kept it is K126 followed
        // by 96 times q.
        std::string first = "K" + std::to_string(c.kept);
        if (first.size() < c.nameLength) first.resize(c.nameLength, 'q');
        EXPECT_EQ(overflow.firstLeftOut, first);
    }
    // The next catalogue starts afresh.
    Load(NumberedSections(3));
    // The last case above left out 200 - 126 = 74 sections, so a 0 here shows that the count is
    // reset by each load and not carried over.
    EXPECT_EQ(LastCatalogueOverflow().leftOut, 0);
}

// Every value that is cut or not the number its key takes is named on load with what it
// is read as; the reading itself is as it always was, and values read as written say nothing.
TEST_F(LoadFormatDefinitionsTest, ValuesNotReadAsWrittenAreNamedWithWhatTheyAreReadAs) {
    struct Case {
        const char* key;
        std::string value;
        std::uint32_t sizeOffset;  // for sizeoffset: as compiled
        std::string note;          // empty: none
    };
    const std::string many(250, 'n');
    // Where a value is both too long and no number, as abc and 0x10 are, the note gives the second
    // reason. Negative offsets wrap around in 32 bits: -5 gives 4294967296 - 5 = 4294967291, while
    // -12 is first cut to -1 and so gives 4294967295. A long value is quoted by its first 24
    // characters and its length.
    const Case cases[] = {
        {"sizeoffset", "4", 4, ""},
        {"sizeoffset", "99", 99, ""},
        {"sizeoffset", "--", 0, ""},
        {"sizeoffset", "123", 12, "sizeoffset=123 is read as 12: the field holds two digits"},
        {"sizeoffset", "1000", 10, "sizeoffset=1000 is read as 10: the field holds two digits"},
        {"sizeoffset", "65536", 65, "sizeoffset=65536 is read as 65: the field holds two digits"},
        {"sizeoffset", "abc", 0, "sizeoffset=abc is read as 0: it is no decimal number"},
        {"sizeoffset", "0x10", 0, "sizeoffset=0x10 is read as 0: it is no decimal number"},
        {"sizeoffset", "-5", 4294967291u,
         "sizeoffset=-5 is read as 4294967291: a distance below 0 wraps around"},
        {"sizeoffset", "-12", 4294967295u,
         "sizeoffset=-12 is read as 4294967295: the field holds two characters"},
        {"header_1", "4d", 0, ""},
        {"header_1", "7", 0, ""},
        {"header_1", "ZZ", 0,
         "header_1=ZZ is read as the byte 00: it is no hexadecimal byte (00 to FF)"},
        {"header_1", "4G", 0,
         "header_1=4G is read as the byte 04: it is no hexadecimal byte (00 to FF)"},
        {"header_1", "-1", 0,
         "header_1=-1 is read as the byte FF: it is no hexadecimal byte (00 to FF)"},
        {"header_1", "4D5", 0,
         "header_1=4D5 is read as the byte 4D: the field holds two hexadecimal digits"},
        {"header_1", "0x10", 0,
         "header_1=0x10 is read as the byte 00: it is no hexadecimal byte (00 to FF)"},
        {"name", many, 0,
         "name=" + many.substr(0, 24) +
             "... (250 characters) is cut to its first 199 "
             "characters: the field holds no more"},
        {"type", "Graphics", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        host.rows.clear();
        // header_0=42 gives each section a fixed byte, so that the entry still compiles when the
        // key under test adds none. [K2] has nothing to report, so a note must name [K1] alone.
        Load("[K1]\nheader_0=42\n" + std::string(c.key) + "=" + c.value + "\n[K2]\nheader_0=42\n");
        ASSERT_EQ(host.rows.size(), 2u);
        const std::vector<std::string> notes = LastCatalogueNotes();
        // The whole list is compared, so a second note for the same value, or a note on a value
        // that is read as written, fails the test.
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{"[K1] " + c.note});
        SignaturePattern pattern;
        ASSERT_EQ(CompileSignature(FormatTable[0], pattern), "");
        // sizeOffset is filled in only for the sizeoffset rows; in the others it is 0 and not
        // looked at.
        if (std::string(c.key) == "sizeoffset") EXPECT_EQ(pattern.sizeOffset, c.sizeOffset);
    }
    // A section name longer than a kind's name holds is read cut, and said so.
    Load("[LONGNAME]\nheader_0=42\nsizeoffset=1000\n");
    // The eight characters still fit the name the keys are looked up by, so sizeoffset is found
    // and gets its own note. Only the kind's name is cut, and both notes quote the section as it
    // is written.
    EXPECT_EQ(LastCatalogueNotes(),
              (std::vector<std::string>{
                  "[LONGNAME] is read as [LONG]: a kind's name holds four characters",
                  "[LONGNAME] sizeoffset=1000 is read as 10: the field holds two digits"}));
    EXPECT_STREQ(FormatTable[0].extension, "LONG");
    // The shipped catalogue is read as written.
    LoadFormatDefinitions(host, VANTRELO_SHIPPED_CATALOGUE);
    // This ties the test to the catalogue that ships: a value there that is cut or misread makes
    // it fail.
    EXPECT_EQ(LastCatalogueNotes(), std::vector<std::string>{});
}

// A file that exists but has no section is no failure: there is no message and the dialog stays
// open, unlike with a missing file. The key before any section is passed over.
TEST_F(LoadFormatDefinitionsTest, ACatalogueWithoutSectionsGivesAnEmptyList) {
    Load("; nothing here\nkey=value\n");
    EXPECT_TRUE(host.rows.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.endedWith.empty());
}

// The splitter gets a length, so bytes may hold separators anywhere. An empty name ends the list
// even when more names follow it, and a name counts only once its separator is reached.
TEST(SplitNullSeparatedListTest, SplitsAtEachSeparatorAndStopsAtAnEmptyName) {
    struct Case {
        std::string bytes;
        std::vector<std::string> names;
    };
    // Each string is built with its length, because a plain literal would end at its first NUL.
    // The last case shows the cut of an overlong name: 60 characters become 49.
    const Case cases[] = {
        {std::string("ab\0c\0\0", 6), {"ab", "c"}},
        {std::string("\0ab\0", 4), {}},
        {std::string("ab\0\0c\0", 6), {"ab"}},
        {std::string("ab\0cd", 5), {"ab"}},  // bytes after the last separator are no name
        {std::string(60, 'z') + std::string("\0", 1), {std::string(49, 'z')}},
    };
    for (const Case& c : cases) {
        // Each name returned is an array of its own that the caller must release with delete[];
        // entries from count on are not touched here.
        char* names[50] = {};
        int count = SplitNullSeparatedList(c.bytes.data(), c.bytes.size(), '\0', names, 50);
        std::vector<std::string> got;
        for (int i = 0; i < count; ++i) {
            got.emplace_back(names[i]);
            delete[] names[i];
        }
        EXPECT_EQ(got, c.names);
    }
    // The array has room for exactly two names, so the third must be dropped and not written past
    // its end. The result counts the names stored, not those in the text.
    char* two[2] = {};
    std::string three("a\0b\0c\0", 6);
    EXPECT_EQ(SplitNullSeparatedList(three.data(), three.size(), '\0', two, 2), 2);
    delete[] two[0];
    delete[] two[1];
}

}  // namespace
}  // namespace vantrelo::testing
