// Whole searches in which a size rule walks to the end of the source: the scan's windows go
// on where they would have gone, so every later hit is found once.
#include <gtest/gtest.h>

#include "probes/probe_hit.h"

namespace vantrelo::testing {
namespace {

using WalkWindowTest = SearchTest;

Bytes PcxHit(std::uint8_t version, std::uint16_t lineTarget, std::uint16_t bytesPerLine,
             const Bytes& data) {
    Bytes header = Source(128,
                          {{0, {0x0A, version, 0x01, 0x08}},
                           {14, LittleEndian16(lineTarget)},
                           {66, LittleEndian16(bytesPerLine)}},
                          0x00);
    return Concat({header, data});
}

// Windows of 200,000 bytes start at 0, 65,535, 131,070 and 196,605: the progress bar shows
// each one's start.
const std::vector<int> kFourWindows = {0, 32, 65, 98};

TEST_F(WalkWindowTest, APcxWalkToTheEndMissesAndRepeatsNoHit) {
    // The first hit's run of 5 overshoots its line of 4: its walk reads to the end of the
    // source. The second crosses the first window's end (its wildcards lie in the next
    // window), the last lies in the short last window.
    const Bytes twoLines = {0xC4, 0x11, 0xC4, 0x22};
    WriteBytes(source, Source(200000, {{100, PcxHit(5, 2, 4, {0xC5, 0x11})},
                                       {65530, PcxHit(5, 2, 4, twoLines)},
                                       {70000, PcxHit(5, 2, 4, twoLines)},
                                       {198000, PcxHit(5, 2, 4, twoLines)}}));
    LoadCatalogue(Section("PCX", "Graphics", "0A 05 01", "--"));
    host.SelectAll();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(g_filesFound, 4);
    EXPECT_EQ(host.progress, kFourWindows);
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"File0001.pcx", "File0002.pcx", "File0003.pcx",
                                                   "File0004.pcx"}));
    EXPECT_EQ(Output("File0001.pcx").size(), 200000u - 100);  // cut at the end of the source
    for (const char* name : {"File0002.pcx", "File0003.pcx", "File0004.pcx"}) {
        EXPECT_EQ(Output(name), Concat({PcxHit(5, 2, 4, twoLines), Bytes(901 - 132, 0x11)}))
            << name;
    }
}

TEST_F(WalkWindowTest, AnOggWalkToTheEndMissesAndRepeatsNoHit) {
    // No page ends a stream, so each hit's walk sums every page from it to the end of the
    // source: four, three, two and one pages of 78 bytes.
    Bytes page = {0x4F, 0x67, 0x67, 0x53, 0x00, 0x02};
    page.resize(26, 0x00);
    page.push_back(1);
    page.push_back(50);
    page.resize(78, 0x22);
    WriteBytes(source, Source(200000, {{100, page}, {65525, page}, {70000, page}, {198000, page}}));
    LoadCatalogue(Section("OGG", "Audio", "4F 67 67 53 00 02", "--"));
    host.SelectAll();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(g_filesFound, 4);
    EXPECT_EQ(host.progress, kFourWindows);
    const std::size_t starts[] = {100, 65525, 70000, 198000};
    const Bytes written = ReadBytes(source);
    for (std::size_t k = 0; k < 4; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "File%04zu.ogg", k + 1);
        const auto from = written.begin() + static_cast<long>(starts[k]);
        EXPECT_EQ(Output(name), Bytes(from, from + static_cast<long>(78 * (4 - k)))) << name;
    }
}

}  // namespace
}  // namespace vantrelo::testing
