// Output names: the next free File%04d.<extension>, numbers given back by discarded hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "core/messages.h"
#include "engine/output_naming.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

using OutputNamingTest = SearchTest;

// Passes the caller's counter on by reference, so a test can check both the name and the number
// the search for a free one stopped at. Only a path is built: no file comes into being.
std::string Chosen(const std::string& destinationText, int& counter, const char* extension) {
    char16_t destinationUnits[kPathUnits];
    char16_t output[kPathUnits];
    EXPECT_TRUE(StorePathUnits(destinationText, destinationUnits));
    ChooseOutputPath(destinationUnits, counter, extension, output);
    return PathUnitsToString(output);
}

#ifdef _WIN32
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

TEST_F(OutputNamingTest, NamesJoinTheDestinationWithOneSeparator) {
    int counter = 1;
    EXPECT_EQ(Chosen(destination.string(), counter, "bmp"),
              destination.string() + kSeparator + "File0001.bmp");
    // The counter is still 1 and File0001.bmp was not created, so the same number comes out again.
    // The slash already there serves as the separator, on Windows too, where a backslash would
    // otherwise be added.
    EXPECT_EQ(Chosen(destination.string() + "/", counter, "bmp"),
              destination.string() + "/File0001.bmp");
    // Four digits are a minimum width, not a limit: 10000 is written with five and does not wrap.
    counter = 10000;
    EXPECT_EQ(Chosen(destination.string(), counter, "bmp"),
              destination.string() + kSeparator + "File10000.bmp");
    EXPECT_EQ(counter, 10000);
}

TEST_F(OutputNamingTest, ExistingNamesArePassedOverAndTheCounterStaysAhead) {
    WriteText(destination / "File0001.bmp", "old");
    WriteText(destination / "File0002.bmp", "old");
    int counter = 1;
    EXPECT_EQ(Chosen(destination.string(), counter, "bmp"),
              destination.string() + kSeparator + "File0003.bmp");
    // The counter rests on the number chosen, not one past it; it moves on only over names that
    // are taken.
    EXPECT_EQ(counter, 3);
}

TEST_F(OutputNamingTest, ADiscardedHitGivesItsNumberBackPassingOverExistingNames) {
    // Hits: real, size 0, real, real. File0001 and File0003 exist already.
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2"));
    host.SelectAll();
    WriteText(destination / "File0001.bmp", "first search");
    WriteText(destination / "File0003.bmp", "first search");
    // The size field says 8: two signature bytes, four of the field itself and two of content.
    Bytes real = Concat({{0x42, 0x4D}, LittleEndian32(8), {0xAA, 0xBB}});
    Bytes empty = Concat({{0x42, 0x4D}, LittleEndian32(0)});
    WriteBytes(source, Lay(100, {{10, real}, {30, empty}, {50, real}, {70, real}}));
    EXPECT_EQ(Run(), 0);
    // The hit at 10 takes 2, as 1 exists. The empty hit at 30 gives its number back, so the hit at
    // 50 passes over 3 and takes 4, and the one at 70 takes 5. Were the number kept, File0004.bmp
    // would be absent.
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"File0001.bmp", "File0002.bmp", "File0003.bmp",
                                                   "File0004.bmp", "File0005.bmp"}));
    // "first search" has 12 characters and a recovered bitmap 8 bytes, so the size shows which of
    // them is there.
    EXPECT_EQ(Output("File0001.bmp").size(), 12u);  // untouched
    EXPECT_EQ(Output("File0004.bmp"), real);
    EXPECT_EQ(g_filesFound, 3);
}

// Whatever stands at a name takes it and the numbering moves on: nothing there is followed,
// opened or written, and a dry run names what the search then writes.
TEST_F(OutputNamingTest, WhateverStandsAtANameIsPassedOverAndLeftAsItIs) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2"));
    host.SelectAll();
    std::filesystem::create_directory(destination / "File0001.bmp");
    std::vector<std::string> names = {"File0001.bmp"};
#ifndef _WIN32  // links need a privilege on Windows; pipes and sockets are Linux's
    // The link's target does not exist. A check that follows links would take the name for free,
    // and writing to it would create outside.bmp.
    std::filesystem::create_symlink(dir / "outside.bmp", destination / "File0002.bmp");
    std::filesystem::create_directory_symlink(dir.path(), destination / "File0003.bmp");
    // Opening a pipe for writing waits for a reader, so a search that opened this one could hang.
    ASSERT_EQ(mkfifo((destination / "File0004.bmp").c_str(), 0600), 0);
    int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (destination / "File0005.bmp").string();
    // Strictly less, as the copy below also needs room for the terminating null.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor leaves the socket's name in the directory, which is what the test
    // needs.
    close(socketFd);
    names.insert(names.end(), {"File0002.bmp", "File0003.bmp", "File0004.bmp", "File0005.bmp"});
#endif
    // 2 on Windows, where only the directory stands in the way, and 6 elsewhere.
    const int first = static_cast<int>(names.size()) + 1;
    int counter = 1;
    char name[16];
    std::snprintf(name, sizeof name, "File%04d.bmp", first);
    EXPECT_EQ(Chosen(destination.string(), counter, "bmp"),
              destination.string() + kSeparator + name);
    EXPECT_EQ(counter, first);

    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, LittleEndian32(8)})}}));
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(host.messages.empty());
    names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Outputs(), names);
    // Six bytes were laid down but the size field says 8, so the file also takes the two bytes
    // that follow them in the source.
    EXPECT_EQ(Output(name).size(), 8u);
    EXPECT_TRUE(std::filesystem::is_empty(destination / "File0001.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "outside.bmp"));
}

TEST_F(OutputNamingTest, ATooLongDestinationIsRefusedBeforeAnyFileIsWritten) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2"));
    host.SelectAll();
    // A hit that could be written, so that an empty destination comes from the refusal and not
    // from a lack of hits.
    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, LittleEndian32(8)})}}));
    // Fits the path buffer, but leaves no room for an output name.
    std::string longPath = destination.string() + "/";
    // Padding to a fixed 245 characters keeps the length the same however long the temporary
    // directory's own path is.
    longPath += std::string(245 - longPath.size(), 'd');
    ASSERT_TRUE(StorePathUnits(longPath, g_destinationPath));
    ASSERT_TRUE(StorePathUnits(source, g_sourcePath));
    EXPECT_EQ(ScanSelectedFormats(host, g_sourcePath, g_destinationPath), 1);
    // Stops the test here if there is no message, since the next line reads the first one.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("too long"), std::string::npos);
    EXPECT_TRUE(Outputs().empty());
}

}  // namespace
}  // namespace vantrelo::testing
