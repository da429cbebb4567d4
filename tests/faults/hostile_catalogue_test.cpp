// Shared catalogues written to break the program: junk, pipes, huge files, names and
// values at and past their limits, extensions that try to leave the destination.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/format_table.h"
#include "catalogue/load_format_definitions.h"
#include "core/messages.h"
#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

constexpr unsigned char kUntouched = 0xA5;

class HostileCatalogueTest : public SearchTest {
  protected:
    // Loads text into a table filled with a marker, and checks that every entry in use
    // ends each field inside its width and that the entries past them were not touched.
    void LoadChecked(const std::string& text) {
        std::memset(static_cast<void*>(FormatTable), kUntouched, sizeof FormatTable);
        WriteText(dir / "catalogue.ini", text);
        host.rows.clear();
        host.messages.clear();
        LoadFormatDefinitions(host, (dir / "catalogue.ini").c_str());
        ASSERT_LE(host.rows.size(), static_cast<std::size_t>(kMaxCatalogueSections));
        for (std::size_t i = 0; i < host.rows.size(); ++i) {
            const FormatDefinition& entry = FormatTable[i];
            EXPECT_TRUE(Ends(entry.type) && Ends(entry.name) && Ends(entry.extension) &&
                        Ends(entry.sizeoffset))
                << "entry " << i;
            for (const auto& header : entry.header) EXPECT_TRUE(Ends(header)) << "entry " << i;
        }
        const auto* table = reinterpret_cast<const unsigned char*>(FormatTable);
        for (std::size_t i = host.rows.size() * sizeof(FormatDefinition); i < sizeof FormatTable;
             ++i) {
            ASSERT_EQ(table[i], kUntouched) << "byte " << i << " past the entries in use";
        }
    }
    template <std::size_t N>
    static bool Ends(const char (&field)[N]) {
        return std::memchr(field, '\0', N) != nullptr;
    }
    std::vector<std::string> Extensions() const {
        std::vector<std::string> names;
        for (const ListedRow& row : host.rows) names.push_back(row.extension);
        return names;
    }
    // What the test directory holds besides the catalogue, the source and the destination.
    std::vector<std::string> Strays() const {
        std::vector<std::string> names = ListNames(dir.path());
        for (const char* ours : {"catalogue.ini", "source.bin", "out"}) std::erase(names, ours);
        return names;
    }
};

TEST_F(HostileCatalogueTest, JunkAndEmptyFilesLoadWithoutHarm) {
    // Binary junk of every byte value, real binary files, control bytes and lone brackets.
    std::string junk;
    std::uint32_t state = 12345;
    for (int i = 0; i < 60000; ++i) {
        state = state * 1103515245u + 12345u;
        junk.push_back(static_cast<char>(state >> 24));
    }
    std::vector<std::string> texts = {
        "",
        junk,
        std::string(5000, '['),
        std::string(5000, ']') + "\n[" + std::string(3000, '\0') + "]\n",
        std::string("[\0\0\0]\ntype=Audio\n", 17),
        "\xEF\xBB\xBF[BMP]\r\n\x1A\x00\xFF",
    };
    for (const char* fixture : {"engine/picture.bmp", "engine/sample.tar", "engine/tone.wav"}) {
        Bytes bytes = ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / fixture);
        texts.emplace_back(bytes.begin(), bytes.end());
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        LoadChecked(texts[i]);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.endedWith.empty());
    }
    LoadChecked("");
    EXPECT_TRUE(host.rows.empty());
}

TEST_F(HostileCatalogueTest, APipeOfThatNameIsRefusedWithoutWaitingForAWriter) {
    const std::filesystem::path pipe = dir / "Vantrelo.ini";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        LoadFormatDefinitions(host, pipe.c_str());
        done = true;
    });
    for (int i = 0; i < 1000 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool inTime = done;
    if (!inTime) {
        // Let the stuck open go on, so that the test can end, then report it.
        int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
    loader.join();
    ASSERT_TRUE(inTime) << "the loader waited on the pipe";
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Couldn't load file '" + pipe.string() + "'."});
    EXPECT_EQ(host.endedWith, std::vector<int>{0});
}

TEST_F(HostileCatalogueTest, ACatalogueOverOneMebibyteIsRefused) {
    // Parsed, such files took gigabytes and every lookup walked millions of sections.
    std::string text = "[BMP]\nheader_0=42\n";
    std::string fits = text + std::string((1 << 20) - text.size(), ';');
    LoadChecked(fits);
    EXPECT_EQ(Extensions(), std::vector<std::string>{"BMP"});
    LoadChecked(fits + ";");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Couldn't load file '" +
                                                       (dir / "catalogue.ini").string() + "'."});
    EXPECT_TRUE(host.rows.empty());
}

TEST_F(HostileCatalogueTest, SectionNamesAtTheirLimitsAndWithOddBytes) {
    const std::string name49 = "ABCD" + std::string(45, 'x');
    const std::string name50 = "EFGH" + std::string(46, 'y');
    LoadChecked("[" + name49 + "]\ntype=Audio\nheader_0=41\n[" + name50 +
                "]\ntype=Video\nheader_0=42\n[A]B]\nheader_0=43\n[]]\nheader_0=44\n"
                "[\xC9\xFF]\nheader_0=45\n");
    EXPECT_EQ(Extensions(), (std::vector<std::string>{"ABCD", "EFGH", "A]B", "]", "\xC9\xFF"}));
    // 49 characters fit the name's block and the section is found; a 50th is cut off,
    // so the cut name finds no section and its keys read as missing.
    EXPECT_EQ(host.rows[0].type, "Audio");
    EXPECT_STREQ(FormatTable[0].header[0], "41");
    EXPECT_EQ(host.rows[1].type, "");
    EXPECT_STREQ(FormatTable[1].header[0], "");
    EXPECT_STREQ(FormatTable[2].header[0], "43");
    EXPECT_STREQ(FormatTable[3].header[0], "44");

    // A NUL inside a section name splits it in the name list: each piece is a kind of
    // its own with no keys, and the rows still match the entries one for one.
    LoadChecked(std::string("[BM\0P]\nheader_0=42\n[WAV]\nheader_0=52\n", 37));
    EXPECT_EQ(Extensions(), (std::vector<std::string>{"BM", "P", "WAV"}));
    EXPECT_STREQ(FormatTable[2].header[0], "52");
}

TEST_F(HostileCatalogueTest, ValuesAtAndPastTheReadBufferAreCutToTheirFields) {
    for (std::size_t length : {1999u, 2000u, 2001u, 100000u}) {
        SCOPED_TRACE(length);
        LoadChecked("[BMP]\ntype=" + std::string(length, 't') + "\nname=" +
                    std::string(length, 'n') + "\nheader_0=4D" + std::string(length - 2, '7') +
                    "\nsizeoffset=12" + std::string(length - 2, '3') + "\n");
        ASSERT_EQ(host.rows.size(), 1u);
        EXPECT_EQ(host.rows[0].type, std::string(19, 't'));
        EXPECT_EQ(host.rows[0].name, std::string(199, 'n'));
        EXPECT_STREQ(FormatTable[0].header[0], "4D");
        EXPECT_STREQ(FormatTable[0].sizeoffset, "12");
    }
}

TEST_F(HostileCatalogueTest, TheNameListAtItsLimitsOfSectionsAndBytes) {
    auto names = [](int count, std::size_t length, std::size_t lastLength) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            std::string name = std::to_string(10 + i);
            name.resize(i == count - 1 ? lastLength : length, 'n');
            text += "[" + name + "]\nheader_0=41\n";
        }
        return text;
    };
    const auto most = static_cast<std::size_t>(kMaxCatalogueSections);
    // As many sections as the list holds, and one more: the first ones.
    LoadChecked(names(kMaxCatalogueSections, 5, 5));
    EXPECT_EQ(host.rows.size(), most);
    LoadChecked(names(kMaxCatalogueSections + 1, 5, 5));
    EXPECT_EQ(host.rows.size(), most);
    // That many names of 49 characters and their NULs fill the buffer but for its final
    // NUL: all fit. Names of 50 characters (51 bytes each) cut the list inside the 251st
    // name, which is left out.
    LoadChecked(names(kMaxCatalogueSections, 49, 49));
    EXPECT_EQ(host.rows.size(), most);
    LoadChecked(names(kMaxCatalogueSections, 50, 50));
    EXPECT_EQ(host.rows.size(), (kSectionNameListBytes - 2) / 51);
    LoadChecked(names(1000, 1, 1));  // 1,000 one-character names: the list is full
    EXPECT_EQ(host.rows.size(), most);
}

TEST_F(HostileCatalogueTest, NoExtensionWritesOutsideTheDestination) {
    // Each kind finds the same hit of 14 bytes; the written names stay in the destination.
    const std::string signature = "42 4D";
    LoadChecked(Section("..", "Other", signature, "2") + Section(".", "Other", signature, "2") +
                Section("\\..", "Other", signature, "2") +
                Section("\xC9\xFF", "Other", signature, "2") +
                Section("-rf", "Other", signature, "2") + Section("*", "Other", signature, "2"));
    ASSERT_EQ(host.rows.size(), 6u);
    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, LittleEndian32(14)})}}));
    host.SelectAll();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(Outputs(),
              (std::vector<std::string>{"File0001.*", "File0001.-rf", "File0001..", "File0001...",
                                        "File0001.\\..", "File0001.\xC9\xFF"}));
    EXPECT_EQ(Strays(), std::vector<std::string>{});
    // A separator is refused before the source is opened, and nothing is written.
    std::filesystem::remove_all(destination);
    std::filesystem::create_directory(destination);
    LoadChecked(Section("../x", "Other", signature, "2") + Section("..", "Other", signature, "2"));
    host.SelectAll();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"The extension '../x' can't be used in a file name."});
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
    EXPECT_EQ(Strays(), std::vector<std::string>{});
}

TEST_F(HostileCatalogueTest, TheCommandLineShowsNoControlBytesOfACatalogue) {
    // A shared catalogue's texts reach the terminal: escape sequences in them could retitle
    // it, move the cursor, or worse. Listed or shown as the status, they must come out
    // without their control bytes.
    WriteText(dir / "catalogue.ini",
              "[B\x1B[2J]\ntype=\x1B]0;title\x07\nname=evil\x1B[31mred\x9B"
              "2J\nheader_0=42\n");
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", (dir / "catalogue.ini").string(), "--list"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.find_first_of("\x1B\x07"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vantrelo::testing
