// The command line's progress line: the bytes read, the rate and the time left.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "cli/cli_host.h"

namespace vantrelo {
namespace {

// Checks the texts CliHost builds for a person watching a search: short sizes, durations and the
// progress line made of them. Shown gives a host a stream in memory in place of stderr, lets the
// test drive it and returns all that was written. A redraw starts with a carriage return, so the
// newest state of the line is what follows the last one.
TEST(CliHostTest, SizesAndDurationsAreShortAndExact) {
    // Scaled sizes have three significant digits: 1536 / 1024 is 1.50, and 500107862016 bytes are
    // 465.8 GiB, rounded to 466.
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KiB"},
        {1536, "1.50 KiB"},
        {10 * 1024 * 1024, "10.0 MiB"},
        {1073741824, "1.00 GiB"},
        {500107862016, "466 GiB"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(ByteCountText(bytes), text) << bytes;
    EXPECT_EQ(DurationText(7), "0:07");
    EXPECT_EQ(DurationText(754), "12:34");
    EXPECT_EQ(DurationText(7384), "2:03:04");
}

// What a host writing to stderr (a terminal or not) shows while act drives it.
template <typename Act>
std::string Shown(bool terminal, Act act) {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* errors = open_memstream(&text, &length);
    EXPECT_NE(errors, nullptr);
    if (errors == nullptr) return {};
    {
        CliHost host(errors, terminal);
        act(host);
    }
    // Closing the stream brings text and length up to date, so both are read only afterwards. The
    // host is already gone by then, and the buffer is the caller's to free.
    std::fclose(errors);
    std::string shown(text, length);
    std::free(text);
    return shown;
}

TEST(CliHostTest, TheProgressLineTellsTheBytesReadTheRateAndTheTimeLeft) {
    const std::string shown = Shown(true, [](CliHost& host) {
        host.SetStatusText("Searching 21 kinds of files...");
        host.SetReadProgress(0, 4 * 1073741824ull, 21);
        // The pause puts real time between the two reports, from which a rate can be computed. Its
        // value depends on the machine, so the checks below look for the units only.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        host.SetProgress(25);
        host.SetReadProgress(1073741824, 4 * 1073741824ull, 21);
    });
    const std::string last = shown.substr(shown.rfind('\r'));
    EXPECT_NE(last.find("Searching 21 kinds of files... ["), std::string::npos) << last;
    EXPECT_NE(last.find(" 25%  1.00 GiB of 4.00 GiB, "), std::string::npos) << last;
    EXPECT_NE(last.find("/s, "), std::string::npos) << last;
    EXPECT_NE(last.find(" left"), std::string::npos) << last;
}

TEST(CliHostTest, NothingIsDrawnWhenStderrIsNoTerminal) {
    EXPECT_EQ(Shown(false,
                    [](CliHost& host) {
                        host.SetStatusText("Searching 2 kinds of files...");
                        host.SetReadProgress(0, 100, 2);
                        host.SetReadProgress(100, 100, 2);
                    }),
              "");
}

}  // namespace
}  // namespace vantrelo
