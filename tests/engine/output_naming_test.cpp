// Output names: the next free File%04d.<extension>, numbers given back by discarded hits.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "engine/output_naming.h"
#include "support/native_path.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

using OutputNamingTest = SearchTest;

// The counter is passed by reference so that a test can see where the choice leaves it after taken
// names are passed over.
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
    // A destination that already ends in a slash gets no second separator. The number is still 1,
    // since choosing a name neither creates the file nor moves the counter past it.
    EXPECT_EQ(Chosen(destination.string() + "/", counter, "bmp"),
              destination.string() + "/File0001.bmp");
    // Four digits are a minimum width, not a limit: 10000 is written with all five.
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
    // The counter rests on the number chosen, not on the one after it.
    EXPECT_EQ(counter, 3);
}

// The hit at 10 passes over 1 and takes 2. The empty hit at 30 passes over 3, gets 4 and gives it
// back, so the hits at 50 and 70 take 4 and 5. A number kept by the discarded hit would leave a
// gap at 4.
TEST_F(OutputNamingTest, ADiscardedHitGivesItsNumberBackPassingOverExistingNames) {
    // Hits: real, size 0, real, real. File0001 and File0003 exist already.
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2"));
    host.SelectAll();
    WriteText(destination / "File0001.bmp", "first search");
    WriteText(destination / "File0003.bmp", "first search");
    // The size field counts the whole hit: 2 signature bytes, 4 of size and 2 of data make 8.
    Bytes real = Concat({{0x42, 0x4D}, LittleEndian32(8), {0xAA, 0xBB}});
    Bytes empty = Concat({{0x42, 0x4D}, LittleEndian32(0)});
    WriteBytes(source, Lay(100, {{10, real}, {30, empty}, {50, real}, {70, real}}));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"File0001.bmp", "File0002.bmp", "File0003.bmp",
                                                   "File0004.bmp", "File0005.bmp"}));
    EXPECT_EQ(Output("File0001.bmp").size(), 12u);  // untouched
    EXPECT_EQ(Output("File0004.bmp"), real);
    EXPECT_EQ(g_filesFound, 3);
}

// A directory does not count as a taken name, so File0001.bmp is still chosen and creating it
// fails; the search does not go on to File0002.bmp.
TEST_F(OutputNamingTest, ADirectoryOfTheChosenNameStopsTheSearchWithAWriteError) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2") + Section("WAV", "Audio", "52", "4"));
    host.SelectAll();
    std::filesystem::create_directory(destination / "File0001.bmp");
    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, LittleEndian32(8)})}}));
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kWriteError});
    EXPECT_EQ(host.messages[0].title, kTitleError);
    // One status means the WAV row was never begun: a write error ends the whole search, not just
    // its own row.
    EXPECT_EQ(host.statuses.size(), 1u);
}

#ifndef _WIN32  // links need a privilege on Windows
// The link's target does not exist, so the name passes for free and is chosen. Creating the file
// must then fail rather than follow the link and make outside.bmp.
TEST_F(OutputNamingTest, ADanglingLinkOfTheChosenNameIsNotWrittenThrough) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2"));
    host.SelectAll();
    std::filesystem::create_symlink(dir / "outside.bmp", destination / "File0001.bmp");
    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, LittleEndian32(8)})}}));
    EXPECT_EQ(Run(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "outside.bmp"));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kWriteError});
}

#endif

TEST_F(OutputNamingTest, ATooLongDestinationIsRefusedBeforeAnyFileIsWritten) {
    LoadCatalogue(Section("BMP", "Graphics", "42 4D", "2"));
    host.SelectAll();
    WriteBytes(source, Lay(100, {{10, Concat({{0x42, 0x4D}, LittleEndian32(8)})}}));
    // Fits the path buffer, but leaves no room for an output name.
    std::string longPath = destination.string() + "/";
    // Pads the path to 245 characters in all. The destination must be shorter than that, or the
    // unsigned subtraction wraps round.
    longPath += std::string(245 - longPath.size(), 'd');
    ASSERT_TRUE(StorePathUnits(longPath, g_destinationPath));
    ASSERT_TRUE(StorePathUnits(source, g_sourcePath));
    EXPECT_EQ(ScanSelectedFormats(host, g_sourcePath, g_destinationPath), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("too long"), std::string::npos);
    // The long path lies directly under the destination, so anything created for it would be
    // listed here.
    EXPECT_TRUE(Outputs().empty());
}

}  // namespace
}  // namespace vantrelo::testing
