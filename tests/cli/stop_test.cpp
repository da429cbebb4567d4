// Every request to stop ends a search as Cancel does: SIGINT (also two at once, as a
// terminal's Ctrl-C and `timeout` send them to the whole group), SIGTERM and SIGHUP each
// leave "Stopped." and the count, a report whose last line is the outcome, and a DFXML
// that parses and lists exactly the files left, the one the stop cut short with the bytes
// it holds. SIGKILL ends the program at once, and the report still holds every line of the
// windows the search was done with.
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/report_check.h"
#include "support/native_path.h"
#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

using nlohmann::json;

class StopTest : public ::testing::Test {
  protected:
    static constexpr std::uint64_t kBigAt = 70000;
    void SetUp() override {
        // A small file at the start, then in the next window one of nearly 4 GiB, which is
        // still being copied when the stop comes; the source is a terabyte of holes.
        WriteText(catalogue,
                  "[SML]\ntype=Other\nheader_0=53\nheader_1=4D\nsizeoffset=2\n"
                  "[BIG]\ntype=Other\nheader_0=42\nheader_1=47\nsizeoffset=2\n");
        WriteBytes(source,
                   Lay(kBigAt + 128, {{0, {0x53, 0x4D, 8, 0, 0, 0, 1, 2}},
                                      {kBigAt, Concat({{0x42, 0x47}, LittleEndian32(0xFFFFFF00)})}}));
        ASSERT_TRUE(ResizeFile(source, 1ULL << 40));
    }

    // Runs the search and sends signals once the big file has its first bytes, then the
    // later ones a moment after.
    ProgramResult RunAndSend(const std::vector<int>& signals, const std::vector<int>& later = {}) {
        std::vector<std::string> args = {
            "--catalogue", catalogue.string(), "--report",          report.string(),
            "--all",       source.string(),    destination.string()};
#ifdef VANTRELO_WITH_DFXML
        args.insert(args.begin(), {"--dfxml", dfxml.string()});
#endif
        return RunProgram(VANTRELO_CLI, args, {}, [&](pid_t child) {
            const std::filesystem::path big = destination / "File0001.big";
            auto begun = [&] {
                std::error_code error;
                return std::filesystem::exists(big, error) &&
                       std::filesystem::file_size(big, error) > 0;
            };
            for (int i = 0; i < 5000 && !begun(); ++i) usleep(2000);
            for (int number : signals) kill(child, number);
            if (later.empty()) return;
            usleep(20000);
            for (int number : later) kill(child, number);
        });
    }

    TempDir dir;
    std::filesystem::path catalogue = dir / "catalogue.ini";
    std::filesystem::path source = dir / "source.bin";
    std::filesystem::path destination = dir / "out";
    std::filesystem::path report = dir / "report.jsonl";
    std::filesystem::path dfxml = dir / "report.xml";
};

struct StopCase {
    const char* what;
    std::vector<int> signals;
    int exitCode;
    std::vector<int> later;
};

TEST_F(StopTest, EachStopSignalLeavesTheCountAndCompleteRecordsOfTheFilesLeft) {
    const StopCase cases[] = {
        {"SIGINT", {SIGINT}, 130},
        {"two SIGINTs at once", {SIGINT, SIGINT}, 130},
        {"SIGTERM", {SIGTERM}, 143},
        {"SIGHUP", {SIGHUP}, 129},
        // Signals sent together arrive in the order of their numbers; the first decides.
        {"SIGTERM, then SIGINT and SIGHUP", {SIGTERM}, 143, {SIGINT, SIGHUP}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(destination);
        ProgramResult run = RunAndSend(c.signals, c.later);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, "Stopped.\nFound: 2 file(s).\n");
        EXPECT_EQ(run.err, "");
        const std::vector<std::string> names = {"File0001.big", "File0001.sml"};
        ASSERT_EQ(ListNames(destination), names);
        const Bytes big = ReadBytes(destination / "File0001.big");
        EXPECT_GT(big.size(), 0u);
        EXPECT_LT(big.size(), 0xFFFFFF00u);

        std::vector<json> lines = ReadJsonLines(ReadText(report));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1]["name"], "File0001.sml");
        EXPECT_EQ(lines[2]["name"], "File0001.big");
        EXPECT_EQ(lines[2]["cut_by_stop"], true);
        EXPECT_EQ(lines[2]["bytes_written"], big.size());
        EXPECT_EQ(lines[2]["sha256"], Sha256(big));
        EXPECT_EQ(lines[3]["type"], "outcome");
        EXPECT_EQ(lines[3]["outcome"], "stopped");
        EXPECT_EQ(lines[3]["files_written"], 2);
#ifdef VANTRELO_WITH_DFXML
        pugi::xml_document document;
        ParseDfxml(dfxml, document);
        std::map<std::string, ListedFile> listed = DfxmlFiles(document);
        ASSERT_EQ(listed.size(), 2u);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const std::string path = (destination / name).string();
            ASSERT_EQ(listed.count(path), 1u);
            const Bytes bytes = ReadBytes(path);
            EXPECT_EQ(listed[path].size, bytes.size());
            EXPECT_EQ(listed[path].sha256, Sha256(bytes));
        }
        EXPECT_STREQ(document.child("dfxml").child("vantrelo:outcome").attribute("status").value(),
                     "stopped");
#endif
    }
}

TEST_F(StopTest, SigkillEndsAtOnceAndTheReportHoldsTheLinesOfTheWindowsDone) {
    ProgramResult run = RunAndSend({SIGKILL});
    EXPECT_EQ(run.exitCode, 128 + SIGKILL);
    EXPECT_EQ(run.out, "");
    // The small file's line was written once its window was done, before the big file was
    // begun, and flushed.
    const std::string text = ReadText(report);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<json> lines = ReadJsonLines(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["type"], "search");
    EXPECT_EQ(lines[1]["name"], "File0001.sml");
#ifdef VANTRELO_WITH_DFXML
    // The DFXML holds the small file too, though it was never closed.
    const std::string xml = ReadText(dfxml);
    EXPECT_NE(xml.find("<filename>" + (destination / "File0001.sml").string() + "</filename>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("</dfxml>"), std::string::npos);
#endif
}

}  // namespace
}  // namespace vantrelo::testing
