// The ZIP and PDF walkers on real files made by tests/fixtures/walkers/zip/make_fixtures.sh
// and tests/fixtures/walkers/pdf/make_fixtures.sh: exact lengths among other bytes, the
// format a ZIP's first entries name, damaged headers and end records, files cut by the end
// of the source, and hits that are no file (a later member's header, a stray signature).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "walker_cases.h"

namespace vantrelo::testing {
namespace {

std::size_t Find(const Bytes& bytes, const std::string& what, std::size_t from = 0) {
    auto at =
        std::search(bytes.begin() + static_cast<long>(from), bytes.end(), what.begin(), what.end());
    EXPECT_NE(at, bytes.end()) << what;
    return static_cast<std::size_t>(at - bytes.begin());
}

std::size_t FindLast(const Bytes& bytes, const std::string& what) {
    auto at = std::find_end(bytes.begin(), bytes.end(), what.begin(), what.end());
    EXPECT_NE(at, bytes.end()) << what;
    return static_cast<std::size_t>(at - bytes.begin());
}

void PutLe16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t Le16At(const Bytes& bytes, std::size_t at) {
    return bytes[at] | (std::uint32_t{bytes[at + 1]} << 8);
}

std::uint32_t Le32At(const Bytes& bytes, std::size_t at) {
    return Le16At(bytes, at) | (Le16At(bytes, at + 2) << 16);
}

// The end-of-central-directory record of a ZIP file without a comment.
std::size_t EndRecord(const Bytes& zip) {
    return FindLast(zip, "PK\x05\x06");
}

using ArchiveWalkersTest = WalkerCaseTest;

struct Exact {
    const char* group;
    const char* file;
    StructureWalker walker;
    const char* extension;  // what a ZIP's entries name; nullptr: none beyond zip
};

TEST_F(ArchiveWalkersTest, RealFilesWalkToTheirExactLength) {
    const Exact cases[] = {
        {"zip", "plain.zip", WalkZip, nullptr},
        {"zip", "stored.zip", WalkZip, nullptr},
        {"zip", "comment.zip", WalkZip, nullptr},  // the comment ends the file
        {"zip", "zip64.zip", WalkZip, nullptr},    // ZIP64 end record and locator
        {"zip", "zip64_python.zip", WalkZip, nullptr},
        {"zip", "streamed.zip", WalkZip, nullptr},         // data descriptors, no sizes in headers
        {"zip", "streamed_python.zip", WalkZip, nullptr},  // signed, 32- and 64-bit
        {"zip", "program.jar", WalkZip, "jar"},
        {"zip", "letter.docx", WalkZip, "docx"},
        {"zip", "sheet.xlsx", WalkZip, "xlsx"},
        {"zip", "text.odt", WalkZip, "odt"},
        {"zip", "book.epub", WalkZip, "epub"},
        {"zip", "signed.apk", WalkZip, "apk"},   // a signing block before the directory
        {"zip", "aligned.apk", WalkZip, "apk"},  // the block on 4 KiB, zeros before it
        {"pdf", "table.pdf", WalkPdf, nullptr},
        {"pdf", "streams.pdf", WalkPdf, nullptr},     // a cross-reference stream
        {"pdf", "linearized.pdf", WalkPdf, nullptr},  // its first marker points nowhere
        {"pdf", "updated.pdf", WalkPdf, nullptr},     // an update: the last marker, not the first
        {"pdf", "updated_twice.pdf", WalkPdf, nullptr},
        {"pdf", "updated_streams.pdf", WalkPdf, nullptr},
        {"pdf", "updated_linearized.pdf", WalkPdf, nullptr},
    };
    for (const Exact& c : cases) {
        SCOPED_TRACE(c.file);
        const WalkResult walked = ExpectExact(WalkerFixture(c.group, c.file), c.walker);
        if (c.extension == nullptr) {
            EXPECT_EQ(walked.extension, nullptr);
        } else {
            ASSERT_NE(walked.extension, nullptr);
            EXPECT_STREQ(walked.extension, c.extension);
        }
    }
}

TEST_F(ArchiveWalkersTest, FilesBackToBackEndWhereEachEnds) {
    // Another archive or document right after the first is not part of it, nor is a second
    // document an update of the first.
    struct Pair {
        const char* group;
        const char* first;
        const char* second;
        StructureWalker walker;
    };
    for (const Pair& p : {Pair{"zip", "plain.zip", "comment.zip", WalkZip},
                          Pair{"zip", "streamed.zip", "stored.zip", WalkZip},
                          Pair{"pdf", "updated.pdf", "table.pdf", WalkPdf},
                          Pair{"pdf", "linearized.pdf", "streams.pdf", WalkPdf}}) {
        SCOPED_TRACE(p.first);
        const Bytes a = WalkerFixture(p.group, p.first);
        const Bytes b = WalkerFixture(p.group, p.second);
        const WalkResult walked = Walk(Concat({Junk(100, 1), a, b, Junk(100, 2)}), 100, p.walker);
        EXPECT_EQ(walked.status, WalkStatus::Holds);
        EXPECT_EQ(walked.size, a.size());
    }
}

TEST_F(ArchiveWalkersTest, ASelfExtractingArchiveIsTheArchiveFromItsFirstEntry) {
    const Bytes sfx = WalkerFixture("zip", "sfx.zip");
    const std::size_t first = Find(sfx, "PK\x03\x04");
    ASSERT_GT(first, 0u);
    const WalkResult walked = Walk(Concat({sfx, Junk(500, 3)}), first, WalkZip);
    EXPECT_EQ(walked.status, WalkStatus::Holds);
    EXPECT_EQ(walked.size, sfx.size() - first);
}

TEST_F(ArchiveWalkersTest, APdfWhoseOffsetsDoNotHoldEndsAtItsLastMarkerAndSaysSo) {
    Bytes pdf = WalkerFixture("pdf", "updated_twice.pdf");
    for (std::size_t at = 0; (at = static_cast<std::size_t>(
                                  std::search(pdf.begin() + static_cast<long>(at), pdf.end(),
                                              std::begin("startxref"), std::end("startxref") - 1) -
                                  pdf.begin())) < pdf.size();
         ++at) {
        pdf[at + 10] ^= 1;  // each marker's offset one digit off
    }
    const WalkResult walked = WalkAmongJunk(pdf, WalkPdf);
    EXPECT_EQ(walked.status, WalkStatus::Holds);
    EXPECT_EQ(walked.size, pdf.size());
    ASSERT_NE(walked.note, nullptr);
    EXPECT_STREQ(walked.note, "last end marker, offsets not holding");
    EXPECT_EQ(WalkAmongJunk(WalkerFixture("pdf", "updated.pdf"), WalkPdf).note, nullptr);
}

// Spaces between the version and the end of the header's line, as some writers leave them.
// Each is walked right after another file: the header check once looked at bytes of the
// header it had not read, and so refused a real file after a walk that left spaces there.
TEST_F(ArchiveWalkersTest, APdfHeaderWithSpacesAfterItsVersionIsBelieved) {
    const Bytes table = WalkerFixture("pdf", "table.pdf");
    ASSERT_EQ(table[8], '\n');
    ASSERT_EQ(table[14], '\n');
    // A file walked before: 16 KiB of spaces before its trailer (no offset moves), which the
    // walk reads through on the stack.
    Bytes spacious = table;
    const std::size_t trailer = Find(spacious, "trailer");
    spacious.insert(spacious.begin() + static_cast<long>(trailer), 16384, ' ');
    for (std::size_t spaces = 1; spaces <= 6; ++spaces) {
        SCOPED_TRACE(spaces);
        Bytes file = table;
        for (std::size_t k = 8; k < 15; ++k) file[k] = k < 8 + spaces ? ' ' : '\n';
        // Back to back in one source, walked one after the other as a search walks them.
        const Bytes source = Concat({Junk(100, 7), spacious, file, Junk(100, 8)});
        const HitContext first = HitAt(source, 100, "");
        HitContext second = first;
        second.hitOffset = 100 + spacious.size();
        WalkReader firstReader(first);
        const WalkResult before = WalkPdf(firstReader);
        WalkReader secondReader(second);
        const WalkResult walked = WalkPdf(secondReader);
        EXPECT_EQ(before.size, spacious.size());
        EXPECT_EQ(walked.status, WalkStatus::Holds);
        EXPECT_EQ(walked.size, file.size());
    }
}

TEST_F(ArchiveWalkersTest, ALaterMembersHeaderIsNoArchiveOfItsOwn) {
    for (const char* name : {"plain.zip", "streamed.zip", "zip64.zip", "program.jar"}) {
        SCOPED_TRACE(name);
        const Bytes zip = WalkerFixture("zip", name);
        const std::size_t second = Find(zip, "PK\x03\x04", 4);
        EXPECT_EQ(Walk(Concat({Junk(100, 4), zip, Junk(300, 5)}), 100 + second, WalkZip).status,
                  WalkStatus::DoesNotHold);
    }
}

struct Broken {
    const char* what;
    const char* group;
    const char* file;
    StructureWalker walker;
    std::function<void(Bytes&)> damage;
    WalkStatus status = WalkStatus::DoesNotHold;
    const char* shorter = nullptr;  // Holds: the file whose length the walk gives instead
};

TEST_F(ArchiveWalkersTest, DamagedFilesGiveNoFileOrTheirLastWholeVersion) {
    auto set = [](std::size_t at, Bytes value) {
        return [=](Bytes& b) {
            std::copy(value.begin(), value.end(), b.begin() + static_cast<long>(at));
        };
    };
    const std::vector<Broken> cases = {
        // ZIP: the first local header's fields.
        {"zip: version needed 6.4", "zip", "plain.zip", WalkZip, set(4, {64})},
        {"zip: a reserved flag", "zip", "plain.zip", WalkZip, set(7, {0x80})},
        {"zip: an unknown method", "zip", "plain.zip", WalkZip, set(8, {7, 0})},
        {"zip: month 13", "zip", "plain.zip", WalkZip,
         [](Bytes& b) { PutLe16(b, 12, (Le16At(b, 12) & ~0x1E0u) | (13u << 5)); }},
        {"zip: no name", "zip", "plain.zip", WalkZip, set(26, {0, 0})},
        {"zip: a control character in the name", "zip", "plain.zip", WalkZip, set(31, {0x07})},
        // ZIP: sizes and the records after the entries.
        {"zip: a compressed size one too large", "zip", "plain.zip", WalkZip,
         [](Bytes& b) { PutLe16(b, 18, Le16At(b, 18) + 1); }},
        {"zip: a central header missing", "zip", "plain.zip", WalkZip,
         [](Bytes& b) { b[FindLast(b, "PK\x01\x02")] = 'Q'; }},
        {"zip: no end record", "zip", "plain.zip", WalkZip,
         [](Bytes& b) { b[EndRecord(b)] = 'Q'; }},
        {"zip: the end record counts an entry more", "zip", "plain.zip", WalkZip,
         [](Bytes& b) { PutLe16(b, EndRecord(b) + 10, Le16At(b, EndRecord(b) + 10) + 1); }},
        {"zip: the directory's offset one off", "zip", "plain.zip", WalkZip,
         [](Bytes& b) { PutLe16(b, EndRecord(b) + 16, Le16At(b, EndRecord(b) + 16) + 1); }},
        {"zip: the directory's size one off", "zip", "plain.zip", WalkZip,
         [](Bytes& b) { PutLe16(b, EndRecord(b) + 12, Le16At(b, EndRecord(b) + 12) + 1); }},
        // A block of no known form before the directory is passed over only where the end
        // record puts the directory.
        {"zip: a signing block without its magic", "zip", "signed.apk", WalkZip,
         [](Bytes& b) { b[Find(b, "APK Sig Block 42")] = 'a'; }, WalkStatus::Holds, "signed.apk"},
        {"zip: a byte that is no zero before an aligned signing block", "zip", "aligned.apk",
         WalkZip, [](Bytes& b) { b[4095] = 1; }, WalkStatus::Holds, "aligned.apk"},
        {"zip: a signing block without its magic, the directory's offset one off", "zip",
         "signed.apk", WalkZip,
         [](Bytes& b) {
             b[Find(b, "APK Sig Block 42")] = 'a';
             PutLe16(b, EndRecord(b) + 16, Le16At(b, EndRecord(b) + 16) + 1);
         }},
        {"zip: the ZIP64 locator points elsewhere", "zip", "zip64.zip", WalkZip,
         [](Bytes& b) { b[FindLast(b, "PK\x06\x07") + 8] ^= 1; }},
        // A descriptor whose size fits nothing: the data runs to the end of the source, where
        // the archive is cut (the entries before it held).
        {"zip: a descriptor's size one off", "zip", "streamed.zip", WalkZip,
         [](Bytes& b) {
             const std::size_t d = Find(b, "PK\x07\x08", Find(b, "PK\x03\x04", 4));
             b[d + 8] ^= 1;
         },
         WalkStatus::CutAtEnd},
        // PDF: the header and the first object.
        {"pdf: no version", "pdf", "table.pdf", WalkPdf, set(5, {'x'})},
        {"pdf: version 3", "pdf", "table.pdf", WalkPdf, set(5, {'3'})},
        {"pdf: more than a line for the header", "pdf", "table.pdf", WalkPdf, set(8, {'x'})},
        {"pdf: no object in the first kilobyte", "pdf", "table.pdf", WalkPdf,
         [](Bytes& b) {
             for (std::size_t at = 0; at + 4 < 1100; ++at) {
                 if (std::memcmp(b.data() + at, " obj", 4) == 0) b[at + 1] = 'x';
             }
         }},
        // PDF: an update that does not chain to the file ends it before the update.
        {"pdf: an update whose /Prev is another offset", "pdf", "updated.pdf", WalkPdf,
         [](Bytes& b) { b[FindLast(b, "/Prev ") + 6] ^= 1; }, WalkStatus::Holds, "table.pdf"},
        {"pdf: an update whose startxref points nowhere", "pdf", "updated.pdf", WalkPdf,
         [](Bytes& b) { b[FindLast(b, "startxref") + 10] ^= 1; }, WalkStatus::Holds, "table.pdf"},
        {"pdf: the second of two updates broken", "pdf", "updated_twice.pdf", WalkPdf,
         [](Bytes& b) { b[FindLast(b, "/Prev ") + 6] ^= 1; }, WalkStatus::Holds, "updated.pdf"},
        // PDF: no marker holds, as where a writer gets its offsets wrong: the file ends at its
        // last marker.
        {"pdf: the only startxref points nowhere", "pdf", "table.pdf", WalkPdf,
         [](Bytes& b) { b[FindLast(b, "startxref") + 10] ^= 1; }, WalkStatus::Holds, "table.pdf"},
        {"pdf: the trailer's /Prev points nowhere", "pdf", "updated.pdf", WalkPdf,
         [](Bytes& b) {
             b[FindLast(b, "/Prev ") + 6] ^= 1;
             b[Find(b, "startxref") + 10] ^= 1;
         },
         WalkStatus::Holds, "updated.pdf"},
        // No marker at all: what follows the header to the end of the source is kept.
        {"pdf: no end marker", "pdf", "table.pdf", WalkPdf,
         [](Bytes& b) { b[FindLast(b, "startxref")] = 'S'; }, WalkStatus::CutAtEnd},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = WalkerFixture(c.group, c.file);
        c.damage(file);
        const WalkResult walked = WalkAmongJunk(file, c.walker);
        EXPECT_EQ(walked.status, c.status);
        if (c.shorter != nullptr) {
            EXPECT_EQ(walked.size, WalkerFixture(c.group, c.shorter).size());
        } else if (c.status == WalkStatus::CutAtEnd) {
            EXPECT_EQ(walked.size, file.size() + 777);
        }
    }
}

TEST_F(ArchiveWalkersTest, AFileCutByTheEndOfTheSourceGivesTheRestOrNothing) {
    ExpectCuts({
        {"zip", "plain.zip", WalkZip, 20, WalkStatus::DoesNotHold},  // inside the first header
        {"zip", "plain.zip", WalkZip, 500, WalkStatus::CutAtEnd},    // inside an entry's data
        {"zip", "plain.zip", WalkZip, 1300, WalkStatus::CutAtEnd},   // inside the directory
        {"zip", "comment.zip", WalkZip, 420, WalkStatus::CutAtEnd},  // inside the comment
        {"zip", "streamed.zip", WalkZip, 1000, WalkStatus::CutAtEnd},
        {"zip", "zip64.zip", WalkZip, 1120, WalkStatus::CutAtEnd},  // inside the ZIP64 records
        {"pdf", "table.pdf", WalkPdf, 600, WalkStatus::CutAtEnd},
        {"pdf", "linearized.pdf", WalkPdf, 1000, WalkStatus::CutAtEnd},
        {"pdf", "table.pdf", WalkPdf, 12, WalkStatus::DoesNotHold},  // the header alone
    });

    // An update cut short leaves the version before it whole.
    const Bytes updated = WalkerFixture("pdf", "updated.pdf");
    const std::size_t table = WalkerFixture("pdf", "table.pdf").size();
    const WalkResult walked =
        Walk(Bytes(updated.begin(), updated.begin() + static_cast<long>(table) + 40), 0, WalkPdf);
    EXPECT_EQ(walked.status, WalkStatus::Holds);
    EXPECT_EQ(walked.size, table);
}

TEST_F(ArchiveWalkersTest, StraySignaturesInRandomBytesGiveNoFile) {
    const std::vector<StrayHead> heads = {
        {Text(std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10)), WalkZip},
        {Text(std::string("PK\x03\x04\x0A\x00\x08\x00\x00\x00", 10)), WalkZip},  // a descriptor
        {Text("%PDF-1.4\n"), WalkPdf},
        {Text("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<"), WalkPdf},
    };
    ExpectStraysRefused(heads, 200);
}

}  // namespace
}  // namespace vantrelo::testing
