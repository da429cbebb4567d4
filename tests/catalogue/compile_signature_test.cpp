// From catalogue texts to a signature pattern, and what it means to match.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/compile_signature.h"
#include "core/globals.h"
#include "core/messages.h"
#include "support/recording_host.h"

namespace vantrelo::testing {
namespace {

// Builds a catalogue entry as if read from a file. The braces zero the whole struct, so header
// texts not given, and the fields a test does not set afterwards, are empty strings. The headers
// fill the array from index 0 in the order given.
FormatDefinition Entry(const char* extension, std::initializer_list<const char*> headers,
                       const char* sizeoffset) {
    FormatDefinition entry{};
    CopyIntoField(entry.extension, sizeof entry.extension, extension);
    int k = 0;
    for (const char* header : headers) {
        CopyIntoField(entry.header[k], sizeof entry.header[k], header);
        ++k;
    }
    CopyIntoField(entry.sizeoffset, sizeof entry.sizeoffset, sizeoffset);
    return entry;
}

// A header text and what it compiles to: a wildcard, or a fixed byte of the given value.
struct ByteCase {
    const char* text;
    bool wildcard;
    std::uint8_t byte;
};

// An empty text and "--" are wildcards; other texts give the value of their leading hexadecimal
// digits, or 0 when there are none. So "4G" stops at G and gives 04, "G4" gives 00, and "-1" wraps
// around to FF. A blank or a sign in front is accepted.
TEST(CompileSignatureTest, HeaderTextsGiveTheirBytes) {
    const ByteCase cases[] = {
        {"", true, 0},       {"--", true, 0},     {"42", false, 0x42}, {"4d", false, 0x4D},
        {"4D", false, 0x4D}, {"4G", false, 0x04}, {"7", false, 0x07},  {"zz", false, 0x00},
        {"G4", false, 0x00}, {"-", false, 0x00},  {"-1", false, 0xFF}, {"+A", false, 0x0A},
        {" 5", false, 0x05}, {"0x", false, 0x00},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        SignaturePattern pattern;
        // The text under test sits at index 1, behind a fixed 01, because a pattern made of
        // wildcards alone is refused and the two wildcard cases could then not be compiled.
        ASSERT_EQ(CompileSignature(Entry("BIN", {"01", c.text}, "--"), pattern), "");
        EXPECT_EQ(pattern.isWildcard[1], c.wildcard);
        EXPECT_EQ(pattern.bytes[1], c.byte);
    }
}

// A sizeoffset text, whether it leaves the size to the built-in rule, and the offset it gives
// otherwise.
struct SizeRuleCase {
    const char* text;
    bool builtIn;
    std::uint32_t offset;
};

// Only an empty text and "--" choose the built-in rule. "zz" and "-" do not: they give an offset
// of 0, just as "0" does. A negative number wraps around in 32 bits, so "-4" becomes 4294967296 -
// 4 = 4294967292.
TEST(CompileSignatureTest, SizeOffsetTextsGiveTheirRule) {
    const SizeRuleCase cases[] = {
        {"", true, 0},
        {"--", true, 0},
        {"0", false, 0},
        {"2", false, 2},
        {"99", false, 99},
        {"zz", false, 0},
        {"-4", false, 4294967292u},
        {"-", false, 0},
    };
    for (const SizeRuleCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        SignaturePattern pattern;
        ASSERT_EQ(CompileSignature(Entry("BIN", {"01"}, c.text), pattern), "");
        EXPECT_EQ(pattern.useBuiltInRule, c.builtIn);
        EXPECT_EQ(pattern.sizeOffset, c.offset);
    }
}

// Digits, the underscore, the dot and bytes above 7F must come through unchanged. In the last case
// the hex escape ends before T, which is no hexadecimal digit, so the text is the two bytes C9 and
// T, and only the T is lowered.
TEST(CompileSignatureTest, TheExtensionIsLoweredForAToZOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"JPG", "jpg"}, {"MP3", "mp3"}, {"Tif", "tif"}, {"A_b.", "a_b."}, {"\xC9T", "\xC9t"}};
    for (const auto& [written, lowered] : cases) {
        SignaturePattern pattern;
        ASSERT_EQ(CompileSignature(Entry(written, {"01"}, "--"), pattern), "");
        EXPECT_STREQ(pattern.extension, lowered);
    }
}

// While fileextension is empty, the section's name is lowered and used. Once it is set it wins, is
// lowered too, and is held to the same rule against separators; the refusal then quotes its text,
// not the section's name.
TEST(CompileSignatureTest, TheExtensionKeyNamesTheFilesInPlaceOfTheSection) {
    FormatDefinition entry = Entry("TGAR", {"00"}, "--");
    SignaturePattern pattern;
    ASSERT_EQ(CompileSignature(entry, pattern), "");
    EXPECT_STREQ(pattern.extension, "tgar");
    CopyIntoField(entry.fileextension, sizeof entry.fileextension, "TGA");
    ASSERT_EQ(CompileSignature(entry, pattern), "");
    EXPECT_STREQ(pattern.extension, "tga");
    CopyIntoField(entry.fileextension, sizeof entry.fileextension, "../x");
    EXPECT_EQ(CompileSignature(entry, pattern),
              "The extension '../x' can't be used in a file name.");
}

// A signature that lies inside its files (a module's tag): the files start that far before
// each match, which only a walker can check; anything but a distance with a walker is
// refused with the kind's name.
TEST(CompileSignatureTest, SignatureAtGivesTheDistanceIntoTheFileForAWalkedKind) {
    struct Case {
        const char* text;
        const char* structure;
        bool accepted;
        std::uint32_t at;
    };
    // The accepted range is 0 to 65535, both ends included, and an empty text means 0 even without
    // a structure. The number is read strictly: " 4" and "12x" are refused here, although a header
    // text such as " 5" is read leniently.
    const Case cases[] = {
        {"", "", true, 0},          {"1080", "mod", true, 1080}, {"0", "mod", true, 0},
        {"65535", "mod", true, 65535}, {"65536", "mod", false, 0}, {"1080", "", false, 0},
        {"-4", "mod", false, 0},    {"12x", "mod", false, 0},    {" 4", "mod", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with structure '" + c.structure + "'");
        FormatDefinition entry = Entry("MOD", {"4D", "2E", "4B", "2E"}, "--");
        CopyIntoField(entry.signatureat, sizeof entry.signatureat, c.text);
        CopyIntoField(entry.structure, sizeof entry.structure, c.structure);
        SignaturePattern pattern;
        const std::string refusal = CompileSignature(entry, pattern);
        EXPECT_EQ(refusal.empty(), c.accepted) << refusal;
        // The distance is compared only for accepted entries; the 0 in the refused rows is a
        // filler.
        if (c.accepted) EXPECT_EQ(pattern.signatureAt, c.at);
        if (!c.accepted) EXPECT_NE(refusal.find("[MOD]"), std::string::npos);
    }
}

// Names are trimmed, lowered and kept in the order written. The limits are tested from both sides
// or just beyond: eight characters pass and nine are refused, and a list of 25 names is too long.
// A text of blanks alone counts as no list, while an empty name between two commas is an error.
TEST(CompileSignatureTest, DetectedNamesTheExtensionsAWalkedKindsFilesMayTake) {
    struct Case {
        const char* text;
        const char* structure;
        const char* names;  // as read, comma separated; null: refused
    };
    const Case cases[] = {
        {"", "", ""},
        {"  ", "zip", ""},
        {"docx", "zip", "docx"},
        {" DOCX , Odt,epub ", "zip", "docx,odt,epub"},
        {"docx,docx,zip", "zip", "docx"},  // each once, the row's own not again
        {"woff2,12345678", "font", "woff2,12345678"},
        {"docx", "", nullptr},          // only a walker finds what a file is
        {"docx,,odt", "zip", nullptr},  // an empty name
        {"do/cx", "zip", nullptr},      // a separator: it names a folder too
        {"..", "zip", nullptr},
        {"d.cx", "zip", nullptr},
        {"123456789", "zip", nullptr},                                          // nine characters
        {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y", "zip", nullptr},  // 25 names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with structure '" + c.structure + "'");
        FormatDefinition entry = Entry("ZIP", {"50", "4B", "03", "04"}, "--");
        CopyIntoField(entry.detected, sizeof entry.detected, c.text);
        CopyIntoField(entry.structure, sizeof entry.structure, c.structure);
        SignaturePattern pattern;
        const std::string refusal = CompileSignature(entry, pattern);
        EXPECT_EQ(refusal.empty(), c.names != nullptr) << refusal;
        // A refused case has no names to compare, and a null pointer must not reach the string
        // comparison below.
        if (c.names == nullptr) {
            EXPECT_EQ(refusal.rfind("The kind [ZIP] has detected=", 0), 0u) << refusal;
            continue;
        }
        std::string names;
        for (int k = 0; k < pattern.detectedCount; ++k) {
            names += (k > 0 ? "," : "") + std::string(pattern.detected[k]);
        }
        EXPECT_EQ(names, c.names);
    }
}

// No headers at all leaves ten empty texts, which are wildcards just like ten times "--". Such a
// pattern has no fixed byte and would match at every position, so both forms get the same refusal.
TEST(CompileSignatureTest, TenWildcardsAreRefused) {
    for (auto headers : {std::initializer_list<const char*>{},
                         {"--", "--", "--", "--", "--", "--", "--", "--", "--", "--"}}) {
        SignaturePattern pattern;
        EXPECT_EQ(CompileSignature(Entry("ANY", headers, "--"), pattern), kInvalidFormatDefinition);
    }
}

// The extension becomes part of a file name, where a separator would lead into another folder.
TEST(CompileSignatureTest, AnExtensionWithASeparatorIsRefused) {
    for (const char* extension : {"../x", "a/b", "/"}) {
        SCOPED_TRACE(extension);
        SignaturePattern pattern;
        EXPECT_EQ(CompileSignature(Entry(extension, {"01"}, "--"), pattern),
                  std::string("The extension '") + extension + "' can't be used in a file name.");
    }
}

// Three patterns cover the ends of the comparison: bmp has its fixed bytes first, last has only
// its tenth byte fixed, and zero3 has wildcards between two fixed bytes. Its "zz" counts as the
// fixed byte 00, not as a wildcard.
TEST(MatchAtTest, FixedBytesMustEqualAndWildcardsTakeAnything) {
    SignaturePattern bmp;
    ASSERT_EQ(CompileSignature(Entry("BMP", {"42", "4D"}, "2"), bmp), "");
    SignaturePattern last;
    ASSERT_EQ(
        CompileSignature(
            Entry("X", {"--", "--", "--", "--", "--", "--", "--", "--", "--", "FF"}, "--"), last),
        "");
    SignaturePattern zero3;
    ASSERT_EQ(CompileSignature(Entry("X", {"41", "--", "--", "zz"}, "--"), zero3), "");
    // last needs FF nine bytes on: from 0 that is index 9, which holds FF, and from 1 it is index
    // 10, which holds 41. zero3 needs 41 and, three bytes on, 00: from 10 it finds 0 at index 13,
    // and from 14 it finds 7 at index 17. Ten bytes from 14 end at index 23, inside the window.
    std::uint8_t window[32] = {0x42, 0x4D, 1, 2, 3, 4, 5, 6, 7, 0xFF, 0x41, 9, 9, 0, 0x41, 9, 9, 7};
    EXPECT_TRUE(MatchAt(bmp, window, 0));
    EXPECT_FALSE(MatchAt(bmp, window, 1));
    EXPECT_TRUE(MatchAt(last, window, 0));
    EXPECT_FALSE(MatchAt(last, window, 1));
    EXPECT_TRUE(MatchAt(zero3, window, 10));
    EXPECT_FALSE(MatchAt(zero3, window, 14));
}

}  // namespace
}  // namespace vantrelo::testing
