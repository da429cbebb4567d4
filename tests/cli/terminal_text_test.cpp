// What of a catalogue's text may reach a terminal.
#include <gtest/gtest.h>

#include "cli/terminal_text.h"

namespace vantrelo {
namespace {

TEST(TerminalTextTest, ControlCharactersBecomeQuestionMarksAndTheRestStays) {
    const std::pair<std::string, std::string> cases[] = {
        {"Windows Bitmap", "Windows Bitmap"},
        {"caf\xC3\xA9 \xE6\x97\xA5 \xC4\x81", "caf\xC3\xA9 \xE6\x97\xA5 \xC4\x81"},
        {"\x1B[2Jwiped", "?[2Jwiped"},
        {"\x1B]0;title\x07", "?]0;title?"},
        {"tab\there\r\n", "tab?here??"},
        {"del\x7F", "del?"},
        {"c1 \xC2\x9B"
         "2J",
         "c1 ?2J"},  // CSI written in UTF-8
        {"raw \x9B"
         "2J",
         "raw ?2J"},  // CSI as a lone 8-bit byte
        {"latin1 \xE9t\xE9", "latin1 \xE9t\xE9"},
        {std::string("nul\0x", 5), "nul?x"},
    };
    for (const auto& [text, safe] : cases) {
        EXPECT_EQ(TerminalSafe(text), safe) << text;
    }
}

}  // namespace
}  // namespace vantrelo
