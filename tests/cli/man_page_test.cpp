// The manual page against the program: every option that --help lists has an entry of its
// own in the page's OPTIONS, and the page has the sections a user looks for.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "catalogue/catalogue_location.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {
namespace {

std::string ReadPage() {
    Bytes bytes = ReadBytes(VANTRELO_CLI_MAN_PAGE);
    return std::string(bytes.begin(), bytes.end());
}

// Each option --help lists at the start of a line: "  --report FILE", "  -q, --quiet".
std::set<std::string> HelpOptions() {
    ProgramResult help = RunProgram(VANTRELO_CLI, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    std::set<std::string> options;
    const std::regex line(R"(\n  (-[-a-z]+)(, (--[-a-z]+))?)");
    for (std::sregex_iterator it(help.out.begin(), help.out.end(), line), end; it != end; ++it) {
        options.insert((*it)[1]);
        if ((*it)[3].matched) options.insert((*it)[3]);
    }
    return options;
}

// The page's own spelling of an option: groff writes each '-' as "\-".
std::string InGroff(const std::string& option) {
    std::string text;
    for (char c : option) text += c == '-' ? std::string("\\-") : std::string(1, c);
    return text;
}

TEST(ManPageTest, EveryOptionOfTheHelpHasAnEntryInThePage) {
    const std::string page = ReadPage();
    const std::size_t options = page.find("\n.SH OPTIONS\n");
    ASSERT_NE(options, std::string::npos);
    const std::string section = page.substr(options, page.find("\n.SH ", options + 1) - options);
    const std::set<std::string> listed = HelpOptions();
    EXPECT_GE(listed.size(), 20u) << "the help lists fewer options than it has";
    for (const std::string& option : listed) {
        SCOPED_TRACE(option);
        // An entry: a .TP paragraph whose tag line names the option.
        const std::regex entry("\\n\\.TP\\n\\.B[IR]? [^\\n]*" +
                               std::regex_replace(InGroff(option), std::regex(R"(\\)"), R"(\\)") +
                               "\\b");
        EXPECT_TRUE(std::regex_search(section, entry)) << "no entry for " << option;
    }
}

TEST(ManPageTest, ThePageHasTheSectionsAUserLooksFor) {
    const std::string page = ReadPage();
    for (const char* section : {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "CATALOGUE", "REPORT",
                                "DFXML", "EXIT STATUS", "SIGNALS", "FILES"}) {
        EXPECT_NE(page.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
    }
    // Every key of the catalogue, and every place it is looked for.
    for (const char* text : {".B type", ".B name", "header_9", ".B sizeoffset", ".B structure",
                             ".B extension", ".B innerhits", "XDG_CONFIG_HOME"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
    // The version and the installed places come from the build.
    EXPECT_NE(page.find("\"vantrelo-cli " VANTRELO_VERSION "\""), std::string::npos);
    EXPECT_EQ(page.find('@'), std::string::npos);
}

// The installed catalogue's places, as this build looks at them (/usr/local/etc/vantrelo for
// a default build, /etc/vantrelo for the package), in the page and in --help alike.
TEST(ManPageTest, ThePageAndTheHelpNameTheCataloguePlacesOfThisBuild) {
    const std::string page = ReadPage();
    ProgramResult help = RunProgram(VANTRELO_CLI, {"--help"});
    for (const std::string& folder : InstalledCatalogueFolders()) {
        const std::string place = folder + "/Vantrelo.ini";
        SCOPED_TRACE(place);
        EXPECT_NE(page.find("\n.I " + place + "\n"), std::string::npos);
        EXPECT_NE(help.out.find(place), std::string::npos) << help.out;
    }
}

}  // namespace
}  // namespace vantrelo::testing
