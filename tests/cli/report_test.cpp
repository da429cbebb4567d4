// The report, the DFXML and the dry run, checked against the files a real search writes:
// every written file's bytes are the source's at the offset reported, every discarded hit
// has its reason, the SHA-256 values are those of the files, and a dry run names exactly
// what the real run then writes.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "cli/report_check.h"
#include "probes/jpeg_decode.h"
#include "support/native_path.h"
#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

// Lines as written: the tests see the keys in the order the report gives them.
using json = nlohmann::ordered_json;

// VANTRELO_FIXTURES is a macro the build must define as a string: the directory of the test data.
const std::filesystem::path kMedia = std::filesystem::path(VANTRELO_FIXTURES) / "media";
// Length of the made-up tail. Two expectations follow from it: the hit at 4000 that takes the rest
// of the source gets 5100 - 4000 = 1100 bytes, and the bitmap at 5000 has just 100 bytes left,
// although its size field asks for 5000.
constexpr std::size_t kTail = 5100;

class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every way of sizing: size fields, built-in rules, a structure, the rest of the source.
        catalogue = dir / "catalogue.ini";
        WriteText(catalogue, Section("BMP", "Graphics", "42 4D", "2") +
                                 Section("JPG", "Graphics", "FF D8 FF", "--") +
                                 Section("PNG", "Graphics", "89 50 4E 47", "--") +
                                 Section("OGG", "Audio", "4F 67 67 53", "--") +
                                 Section("AIF", "Audio", "46 4F 52 4D", "--") +
                                 Section("MID", "Audio", "4D 54 68 64", "--") +
                                 Section("SPNG", "Graphics", "89 50 4E 47", "--") +
                                 "structure=png\n\n" +
                                 Section("END", "Other", "45 4E 44 21", "--"));
        // A real container of every kind, then hits that give no file or are cut.
        Bytes media = ReadBytes(kMedia / "media.tar");
        tailStart = media.size();
        Bytes tail = Lay(kTail, {{100, {0x42, 0x4D, 0, 0, 0, 0}},
                                 {300, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2}},
                                 {1000, Concat({{0x42, 0x4D}, LittleEndian32(60000000)})},
                                 {4000, {0x45, 0x4E, 0x44, 0x21}},
                                 {5000, Concat({{0x42, 0x4D}, LittleEndian32(5000)})}});
        sourceBytes = Concat({media, tail});
        source = dir / "source.bin";
        WriteBytes(source, sourceBytes);
        destination = dir / "out";
    }
    ProgramResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--catalogue", catalogue.string(), "--all"});
        args.push_back(source.string());
        args.push_back(destination.string());
        return RunProgram(VANTRELO_CLI, args);
    }
    std::vector<json> Hits(const std::vector<json>& lines) {
        std::vector<json> hits;
        for (const json& line : lines) {
            if (line["type"] == "hit") hits.push_back(line);
        }
        return hits;
    }
    // The refused lines' counts, by kind and reason.
    std::map<std::pair<std::string, std::string>, std::uint64_t> Refused(
        const std::vector<json>& lines) {
        std::map<std::pair<std::string, std::string>, std::uint64_t> counts;
        for (const json& line : lines) {
            if (line["type"] == "refused") counts[{line["kind"], line["reason"]}] = line["hits"];
        }
        return counts;
    }
    // The search line first and the outcome last, the refused lines just before it, and
    // every line of a type with the same keys in the same order.
    void ExpectOneTable(const std::vector<json>& lines) {
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front()["type"], "search");
        EXPECT_EQ(lines.back()["type"], "outcome");
        std::map<std::string, std::vector<std::string>> keysOf;
        bool refusedBegun = false;
        for (const json& line : lines) {
            std::vector<std::string> keys;
            for (const auto& [key, value] : line.items()) keys.push_back(key);
            ASSERT_FALSE(keys.empty());
            EXPECT_EQ(keys.front(), "type");
            const std::string type = line["type"];
            auto [known, added] = keysOf.emplace(type, keys);
            EXPECT_EQ(known->second, keys) << type;
            if (type == "refused") refusedBegun = true;
            if (type == "hit") EXPECT_FALSE(refusedBegun);
        }
    }

    TempDir dir;
    std::filesystem::path catalogue;
    std::filesystem::path source;
    std::filesystem::path destination;
    // What SetUp wrote to source, kept in memory to compare written files with. A test that writes
    // another source has to compare with its own bytes instead.
    Bytes sourceBytes;
    std::size_t tailStart = 0;
};

TEST_F(ReportTest, EveryLineAgreesWithTheFilesWrittenInBothModes) {
    // The one read also with no thread reading ahead and with three.
    const std::pair<const char*, std::vector<std::string>> modes[] = {
        {"one-read", {}},
        {"per-kind", {"--per-kind"}},
        {"one-read", {"--threads", "0"}},
        {"one-read", {"--threads", "3"}},
    };
    for (const auto& [mode, options] : modes) {
        SCOPED_TRACE(std::string(mode) + (options.empty() ? "" : " " + options.back()));
        std::filesystem::remove_all(destination);
        std::vector<std::string> args = {"--report", (dir / "report.jsonl").string(),
                                         "--report-refused"};
        args.insert(args.end(), options.begin(), options.end());
        ProgramResult run = Cli(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<json> lines = ReadJsonLines<json>(ReadText(dir / "report.jsonl"));
        ASSERT_GE(lines.size(), 2u);
        ExpectOneTable(lines);

        const json& search = lines.front();
        EXPECT_EQ(search["type"], "search");
        EXPECT_EQ(search["source"], source.string());
        EXPECT_EQ(search["source_size"], sourceBytes.size());
        EXPECT_EQ(search["catalogue"], catalogue.string());
        EXPECT_EQ(search["mode"], mode);
        EXPECT_EQ(search["dry_run"], false);
        EXPECT_EQ(search["kinds"],
                  json::parse(R"(["BMP","JPG","PNG","OGG","AIF","MID","SPNG","END"])"));

        std::set<std::string> reportedNames;
        std::map<std::uint64_t, std::set<std::string>> reasons;  // offset: reasons
        std::uint64_t bytes = 0;
        std::set<std::string> rules;
        std::map<std::pair<std::string, std::string>, std::uint64_t> refused;
        std::map<std::string, std::uint64_t> previous;
        for (const json& hit : Hits(lines)) {
            rules.insert(hit["rule"].get<std::string>());
            const std::uint64_t offset = hit["offset"];
            // In the order of the source, though the one read takes a window's hits kind
            // by kind; the passes of --per-kind one after another.
            std::uint64_t& before = previous[mode == std::string("per-kind") ? hit["kind"] : ""];
            EXPECT_GE(offset, before);
            before = offset;
            if (!hit["written"]) {
                reasons[offset].insert(hit["reason"].get<std::string>());
                ++refused[{hit["kind"], hit["reason"]}];
                EXPECT_EQ(hit["name"], nullptr);
                EXPECT_EQ(hit["sha256"], nullptr);
                continue;
            }
            EXPECT_EQ(hit["reason"], nullptr);
            const std::string name = hit["name"];
            SCOPED_TRACE(name);
            EXPECT_EQ(hit["path"], (destination / name).string());
            EXPECT_TRUE(reportedNames.insert(name).second);
            const std::uint64_t size = hit["size"];
            EXPECT_EQ(hit["bytes_written"], size);
            EXPECT_EQ(hit["cut_by_stop"], false);
            EXPECT_EQ(hit["unread_bytes"], false);
            // Cut where the source ends: the tail's last bitmap, and any estimate that runs
            // past the end.
            if (hit["cut_at_source_end"]) EXPECT_EQ(offset + size, sourceBytes.size());
            if (offset == tailStart + 5000) EXPECT_EQ(hit["cut_at_source_end"], true);
            EXPECT_EQ(name.substr(name.find('.') + 1), hit["kind"]);
            Bytes file = ReadBytes(destination / name);
            ASSERT_EQ(file.size(), size);
            EXPECT_TRUE(std::equal(file.begin(), file.end(), sourceBytes.begin() + offset));
            bytes += size;
            if (hit["rule"] == "size field") EXPECT_EQ(hit["size_field_at"], 2);
            if (hit["kind"] == "spng") EXPECT_EQ(hit["structure"], "png");
                // The hash of the bytes as they were copied is the file's.
#ifdef _WIN32
            EXPECT_EQ(hit["sha256"].get<std::string>().size(), 64u);
#else
            EXPECT_EQ(hit["sha256"], Sha256(file));
#endif
        }
        std::vector<std::string> names = ListNames(destination);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), reportedNames);
        EXPECT_EQ(rules, (std::set<std::string>{"size field", "built-in rule", "structure",
                                                "rest of source"}));
        EXPECT_EQ(ReadBytes(destination / "File0001.end").size(), kTail - 4000);
        // The tail's hits each give their reason (a PNG signature with nothing after it:
        // the built-in rule finds size 0, the structure does not hold).
        EXPECT_EQ(reasons[tailStart + 100], std::set<std::string>{"size 0 or less"});
        EXPECT_EQ(reasons[tailStart + 300],
                  (std::set<std::string>{"size 0 or less", "structure did not hold"}));
        EXPECT_EQ(reasons[tailStart + 1000], std::set<std::string>{"over the kind's limit"});
        EXPECT_FALSE(reasons.contains(tailStart + 5000));

        // The refused hits counted by kind and reason, as their lines give them.
        EXPECT_EQ(Refused(lines), refused);
        EXPECT_FALSE(refused.empty());
        // Without --report-refused: the same files and counts, no line of a refused hit.
        std::filesystem::remove_all(destination);
        args.erase(args.begin() + 2);
        ASSERT_EQ(Cli(args).exitCode, 0);
        const std::vector<json> brief = ReadJsonLines<json>(ReadText(dir / "report.jsonl"));
        ExpectOneTable(brief);
        std::vector<json> files;
        for (const json& hit : Hits(lines)) {
            if (hit["written"]) files.push_back(hit);
        }
        ASSERT_EQ(Hits(brief).size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(Hits(brief)[i]["name"], files[i]["name"]);
            EXPECT_EQ(Hits(brief)[i]["sha256"], files[i]["sha256"]);
        }
        EXPECT_EQ(Refused(brief), refused);
        EXPECT_EQ(brief.front()["refused_listed"], false);
        EXPECT_EQ(lines.front()["refused_listed"], true);

        const json& outcome = lines.back();
        EXPECT_EQ(outcome["type"], "outcome");
        EXPECT_EQ(outcome["outcome"], "finished");
        EXPECT_EQ(outcome["files_written"], reportedNames.size());
        EXPECT_EQ(outcome["bytes_written"], bytes);
        EXPECT_EQ(outcome["read_errors"], json::array());
        EXPECT_GE(outcome["elapsed_seconds"].get<double>(), 0.0);
        EXPECT_EQ(run.out, "Operation finished.\nFound: " + std::to_string(reportedNames.size()) +
                               " file(s).\n");
    }
}

// The one read takes a window's hits kind by kind, and names the files of a row that shares
// its extension with an earlier one once the read is over; the report, the DFXML and the dry
// run still give the files in the order of the source, the held row's after the others.
TEST_F(ReportTest, FilesComeInTheOrderOfTheSource) {
    WriteText(catalogue, Section("WAV", "Audio", "52 49 46 46", "4") +
                             Section("BMP", "Graphics", "42 4D", "2") +
                             Section("B2", "Graphics", "42 32", "2") + "extension=bmp\n\n");
    auto hit = [](std::uint8_t a, std::uint8_t b) {
        return Concat({{a, b}, LittleEndian32(20), Bytes(14, 0x5A)});
    };
    // A WAV row's size 0 at 300 and file at 400, between bitmaps of both rows; more in the
    // next window.
    const Bytes riff = Concat({{0x52, 0x49, 0x46, 0x46}, LittleEndian32(12), Bytes(12, 0x33)});
    const Bytes bytes = Lay(140000, {{100, hit(0x42, 0x32)},
                                     {200, hit(0x42, 0x4D)},
                                     {300, {0x52, 0x49, 0x46, 0x46, 0, 0, 0, 0}},
                                     {400, riff},
                                     {500, hit(0x42, 0x4D)},
                                     {70000, hit(0x42, 0x32)},
                                     {70100, hit(0x42, 0x4D)}});
    WriteBytes(source, bytes);
    const std::filesystem::path xml = dir / "report.xml";
    std::vector<std::string> args = {"--catalogue", catalogue.string(), "--all", "--report", "-"};
#ifdef VANTRELO_WITH_DFXML
    args.insert(args.end(), {"--dfxml", xml.string()});
#endif
    args.insert(args.end(), {source.string(), destination.string()});
    ProgramResult run = RunProgram(VANTRELO_CLI, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::pair<std::uint64_t, std::string>> files;
    for (const json& line : Hits(ReadJsonLines<json>(run.out))) {
        files.emplace_back(line["offset"], line["name"]);
    }
    const std::vector<std::pair<std::uint64_t, std::string>> expected = {
        {200, "File0001.bmp"},   {400, "File0001.wav"}, {500, "File0002.bmp"},
        {70100, "File0003.bmp"},
        // The B2 row's, named after the BMP row's files.
        {100, "File0004.bmp"},   {70000, "File0005.bmp"}};
    EXPECT_EQ(files, expected);
    // The refused RIFF at 300 (size 0) is counted, not listed.
    const std::vector<json> lines = ReadJsonLines<json>(run.out);
    EXPECT_EQ(Refused(lines), (std::map<std::pair<std::string, std::string>, std::uint64_t>{
                                  {{"wav", "size 0 or less"}, 1}}));
#ifdef VANTRELO_WITH_DFXML
    pugi::xml_document document;
    ParseDfxml(xml, document);
    std::vector<std::string> listed;
    for (pugi::xml_node file : document.child("dfxml").children("fileobject")) {
        const std::filesystem::path path = DfxmlText(file.child("filename"));
        listed.push_back(path.filename().string());
    }
    std::vector<std::string> names;
    for (const auto& [offset, name] : expected) names.push_back(name);
    EXPECT_EQ(listed, names);
    pugi::xml_node refused = document.child("dfxml").child("vantrelo:refused");
    EXPECT_EQ(refused.attribute("hits").as_ullong(), 1u);
    EXPECT_STREQ(refused.child_value("vantrelo:kind"), "wav");
    EXPECT_STREQ(refused.child_value("vantrelo:reason"), "size 0 or less");
#endif
    // The dry run lists them in the same order, with the refused RIFF in its place.
    std::filesystem::remove_all(destination);
    run = RunProgram(VANTRELO_CLI, {"--catalogue", catalogue.string(), "--all", "--dry-run",
                                    source.string(), destination.string()});
    EXPECT_EQ(run.out,
              "200\tbmp\t20\tFile0001.bmp\n300\twav\t0\t(no file: size 0 or less)\n"
              "400\twav\t20\tFile0001.wav\n500\tbmp\t20\tFile0002.bmp\n"
              "70100\tbmp\t20\tFile0003.bmp\n100\tbmp\t20\tFile0004.bmp\n"
              "70000\tbmp\t20\tFile0005.bmp\nOperation finished.\nFound: 6 file(s).\n");
}

TEST_F(ReportTest, ADryRunListsExactlyTheHitsAndNamesTheRealRunProduces) {
    // A dry run creates nothing, not even a missing destination.
    ProgramResult dry = Cli({"--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_FALSE(std::filesystem::exists(destination));

    // Into a destination that holds a taken name, listed and reported.
    std::filesystem::create_directory(destination);
    WriteText(destination / "File0001.bmp", "taken");
    const auto old = std::chrono::floor<std::chrono::seconds>(
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    SetLastWriteTime(destination, old);
    dry = Cli({"--dry-run"});
    ProgramResult dryReport = Cli({"--dry-run", "--report", "-", "--report-refused"});
    EXPECT_EQ(ListNames(destination), std::vector<std::string>{"File0001.bmp"});
    EXPECT_EQ(std::filesystem::last_write_time(destination), old);

    ProgramResult real = Cli({"--report", (dir / "real.jsonl").string(), "--report-refused"});
    ASSERT_EQ(real.exitCode, 0) << real.err;
    std::vector<json> planned = Hits(ReadJsonLines<json>(dryReport.out));
    std::vector<json> done = Hits(ReadJsonLines<json>(ReadText(dir / "real.jsonl")));
    ASSERT_EQ(planned.size(), done.size());
    std::string listing;
    for (std::size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(planned[i]["sha256"], nullptr) << "a dry run copies nothing to hash";
        for (const char* field : {"kind", "offset", "rule", "size", "written", "name", "reason",
                                  "bytes_written", "cut_at_source_end"}) {
            EXPECT_EQ(planned[i][field], done[i][field]) << field << " of hit " << i;
        }
        // The listing leaves out what a walker refused; the report has it.
        if (done[i]["reason"] == "structure did not hold") continue;
        listing +=
            std::to_string(done[i]["offset"].get<std::uint64_t>()) + "\t" +
            done[i]["kind"].get<std::string>() + "\t" +
            std::to_string(done[i]["size"].get<std::int64_t>()) + "\t" +
            (done[i]["written"] ? done[i]["name"].get<std::string>()
                                : "(no file: " + done[i]["reason"].get<std::string>() + ")") +
            "\n";
    }
    EXPECT_NE(listing.find("File0002.bmp"), std::string::npos);
    EXPECT_EQ(dry.out, listing + real.out);
    // With the report on standard output, the closing lines go to stderr.
    EXPECT_EQ(dryReport.err, real.out);
    EXPECT_EQ(ReadJsonLines<json>(dryReport.out).front()["dry_run"], true);
}

#ifdef VANTRELO_WITH_DFXML

TEST_F(ReportTest, TheDfxmlHoldsEveryFileWithItsByteRunAndSha256) {
    const std::filesystem::path xml = dir / "report.xml";
    ProgramResult run = Cli({"--dfxml", xml.string(), "--report", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    pugi::xml_document document;
    ParseDfxml(xml, document);
    pugi::xml_node root = document.child("dfxml");
    EXPECT_STREQ(root.attribute("xmlns").value(),
                 "http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML");
    EXPECT_EQ(root.child("source").child_value("image_filename"), source.string());
    EXPECT_EQ(root.child("source").child("image_size").text().as_ullong(), sourceBytes.size());
    EXPECT_STREQ(root.child("creator").child_value("program"), "vantrelo-cli");

    // path: the hit's line in the JSON report
    std::map<std::string, json> hits;
    for (const json& hit : Hits(ReadJsonLines<json>(run.out))) {
        if (hit["written"]) hits[hit["path"]] = hit;
    }
    std::size_t files = 0;
    for (pugi::xml_node file : root.children("fileobject")) {
        ++files;
        const std::string path = file.child_value("filename");
        SCOPED_TRACE(path);
        Bytes bytes = ReadBytes(path);
        EXPECT_EQ(file.child("filesize").text().as_ullong(), bytes.size());
        pugi::xml_node byteRun = file.child("byte_runs").child("byte_run");
        EXPECT_EQ(byteRun.attribute("offset").as_ullong(), 0u);
        EXPECT_EQ(byteRun.attribute("img_offset").as_ullong(), hits.at(path)["offset"]);
        EXPECT_EQ(byteRun.attribute("len").as_ullong(), bytes.size());
        pugi::xml_node digest = file.child("hashdigest");
        EXPECT_STREQ(digest.attribute("type").value(), "sha256");
        EXPECT_EQ(digest.child_value(), Sha256(bytes));
        // One hash for both reports.
        EXPECT_EQ(digest.child_value(), hits.at(path)["sha256"]);
        EXPECT_FALSE(file.child("error"));
    }
    EXPECT_EQ(files, hits.size());
    EXPECT_EQ(files, ListNames(destination).size());
    pugi::xml_node outcome = root.child("vantrelo:outcome");
    EXPECT_STREQ(outcome.attribute("status").value(), "finished");
    EXPECT_EQ(outcome.attribute("files_written").as_ullong(), files);
    EXPECT_FALSE(outcome.child("vantrelo:message"));
}

// Names are bytes: a source and a destination whose names are not UTF-8 (or hold a control
// character XML has no place for) give a document any XML parser takes, whose marked texts
// give the bytes back.
TEST(DfxmlTextTest, NamesThatAreNotUtf8GiveValidXmlThatGivesThemBack) {
    TempDir dir;
    // The section name holds the control byte 0x01, which then becomes part of the written file's
    // extension. The hex escape ends at the P, as that is no hex digit.
    WriteText(dir / "catalogue.ini", "[B\x01P]\nheader_0=42\nheader_1=4D\nsizeoffset=2\n");
    const std::filesystem::path source = dir / "caf\xE9 100% disk.bin";
    // A bitmap signature at 10 with 8 in its size field: the two signature bytes, four of size and
    // two more make exactly the 8 bytes expected below.
    WriteBytes(source, Lay(100, {{10, {0x42, 0x4D, 8, 0, 0, 0, 1, 2}}}));
    const std::filesystem::path destination = dir / "o\xFFut";
    const std::filesystem::path xml = dir / "report.xml";
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", (dir / "catalogue.ini").string(), "--all",
                                  "--dfxml", xml.string(), source.string(), destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    pugi::xml_document document;
    ParseDfxml(xml, document);
    pugi::xml_node root = document.child("dfxml");
    const std::string written = (destination / "File0001.b\x01p").string();
    EXPECT_EQ(ReadBytes(written).size(), 8u);
    // DfxmlFiles decodes marked names, so finding the raw path as a key proves that the escaped
    // name turns back into the same bytes.
    EXPECT_EQ(DfxmlFiles(document).count(written), 1u);
    pugi::xml_node name = root.child("source").child("image_filename");
    EXPECT_EQ(DfxmlText(name), source.string());
    // Once a text is marked, its own '%' is escaped too, as %25. Otherwise a reader could not tell
    // it from the start of an escape such as %E9.
    EXPECT_STREQ(name.child_value(), (dir.path().string() + "/caf%E9 100%25 disk.bin").c_str());

    // A name XML takes as it is stays as it is, its '%' too.
    const std::filesystem::path plain = dir / "100% disk.bin";
    std::filesystem::rename(source, plain);
    run =
        RunProgram(VANTRELO_CLI, {"--catalogue", (dir / "catalogue.ini").string(), "--all",
                                  "--dfxml", xml.string(), plain.string(), (dir / "out").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Loading again discards the old tree, so the nodes taken from it must be fetched anew, as
    // name is on the next line.
    ParseDfxml(xml, document);
    name = document.child("dfxml").child("source").child("image_filename");
    EXPECT_EQ(name.child_value(), plain.string());
    EXPECT_FALSE(name.attribute("vantrelo:encoding"));
}
#endif

}  // namespace
}  // namespace vantrelo::testing

namespace vantrelo::testing {
namespace {

TEST(ReportTextTest, QuotesAndBytesThatAreNotUtf8StillGiveValidJson) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows file name can hold neither a quote nor a backslash";
#endif
    TempDir dir;
    WriteText(dir / "catalogue.ini", "[Q\"X\\]\nheader_0=42\nheader_1=4D\nsizeoffset=2\n");
    WriteBytes(dir / "source.bin", Lay(100, {{10, {0x42, 0x4D, 8, 0, 0, 0, 1, 2}}}));
    const std::string destination = (dir / "o\xFFut").string();
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", (dir / "catalogue.ini").string(), "--all",
                                  "--report", "-", (dir / "source.bin").string(), destination});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<json> lines = ReadJsonLines<json>(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["kinds"], json::parse(R"(["Q\"X\\"])"));
    EXPECT_EQ(lines[1]["kind"], "q\"x\\");
    EXPECT_EQ(lines[1]["name"], "File0001.q\"x\\");
    EXPECT_EQ(lines[1]["path"], (dir / "o\xEF\xBF\xBDut").string() + "/File0001.q\"x\\");
    EXPECT_EQ(ReadBytes(std::filesystem::path(destination) / "File0001.q\"x\\").size(), 8u);
}

// A walker with several ways of sizing (a sound whose form size a writer never set) says in
// the report which one sized the file.
TEST_F(ReportTest, AHitTellsWhichOfItsWalkersRulesSizedIt) {
    const Bytes wave = ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) /
                                 "walkers/variants/wav_size_not_updated.wav");
    ASSERT_FALSE(wave.empty());
    WriteBytes(source, Concat({Bytes(1000, 0x11), wave, Bytes(1000, 0x11)}));
    ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds", "wav",
                                  "--dry-run", "--report", "-", source.string(), "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> hits = Hits(ReadJsonLines<json>(run.out));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["size"], wave.size());
    EXPECT_EQ(hits[0]["structure_rule"], "chunks, form size short of them");
}

}  // namespace
}  // namespace vantrelo::testing

namespace vantrelo::testing {
namespace {

// A file in two pieces: the report's hit line gives both (offset and length each), the
// DFXML two byte runs, the dry run lists them; --no-rejoin writes neither piece.
TEST(TwoPieceReportTest, TheReportsAndTheDryRunGiveBothPieces) {
    TempDir dir;
    const Bytes file = ReadBytes(std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "rejoin" /
                                 "boundary.png");
    const std::size_t cut = 8192;
    const std::size_t offset = 4096;
    const std::size_t gap = 3 * 4096;
    ASSERT_GT(file.size(), cut);
    const Bytes bytes = Concat({Bytes(offset, 0x11), Bytes(file.begin(), file.begin() + cut),
                                Bytes(gap, 0), Bytes(file.begin() + cut, file.end()),
                                Bytes(1000, 0x11)});
    const std::filesystem::path source = dir / "source.bin";
    WriteBytes(source, bytes);
    const std::filesystem::path out = dir / "out";
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds", "png"});
        args.push_back(source.string());
        args.push_back(out.string());
        return RunProgram(VANTRELO_CLI, args);
    };
    const std::string pieces = "\tpieces 4096+8192 " + std::to_string(offset + cut + gap) + "+" +
                               std::to_string(file.size() - cut);
    ProgramResult dry = cli({"--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(dry.out, "4096\tpng\t" + std::to_string(file.size()) + "\tFile0001.png" + pieces +
                           "\nOperation finished.\nFound: 1 file(s).\n");

    const std::filesystem::path xml = dir / "report.xml";
    std::vector<std::string> reports = {"--report", "-"};
#ifdef VANTRELO_WITH_DFXML
    reports.insert(reports.end(), {"--dfxml", xml.string()});
#endif
    ProgramResult run = cli(reports);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(out / "File0001.png"), file);
    std::vector<json> hits;
    for (const json& line : ReadJsonLines<json>(run.out)) {
        if (line["type"] == "hit") hits.push_back(line);
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["size"], file.size());
    EXPECT_EQ(hits[0]["pieces"], json::parse("[{\"offset\":4096,\"length\":8192},{\"offset\":" +
                                             std::to_string(offset + cut + gap) + ",\"length\":" +
                                             std::to_string(file.size() - cut) + "}]"));
    EXPECT_EQ(hits[0]["joins_held"], 1);
#ifdef VANTRELO_WITH_DFXML
    pugi::xml_document document;
    ParseDfxml(xml, document);
    std::vector<std::array<unsigned long long, 3>> runs;
    for (pugi::xml_node run : document.child("dfxml").child("fileobject").child("byte_runs").children("byte_run")) {
        runs.push_back({run.attribute("offset").as_ullong(), run.attribute("img_offset").as_ullong(),
                        run.attribute("len").as_ullong()});
    }
    EXPECT_EQ(runs, (std::vector<std::array<unsigned long long, 3>>{
                        {0, offset, cut}, {cut, offset + cut + gap, file.size() - cut}}));
#endif

    std::filesystem::remove_all(out);
    ProgramResult alone = cli({"--no-rejoin", "--dry-run", "--report", "-", "--report-refused"});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    hits.clear();
    for (const json& line : ReadJsonLines<json>(alone.out)) {
        if (line["type"] == "hit") hits.push_back(line);
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["written"], false);
    EXPECT_EQ(hits[0]["pieces"], nullptr);
}

}  // namespace
}  // namespace vantrelo::testing

namespace vantrelo::testing {
namespace {

// Whether each JPEG written decodes: the report's hit line, the DFXML and -v say so, with
// the decoder's first complaint and the byte it had read to for one that does not (a file
// that reads through a gap of zeros, without rejoining; a file cut at the source's end);
// rejoined, the first decodes.
TEST(JpegDecodingReportTest, TheReportsSayWhichJpegFilesDoNotDecode) {
    if (!CanDecodeJpeg()) GTEST_SKIP() << "this build decodes no JPEG";
    const std::filesystem::path rejoin = std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "rejoin";
    const Bytes whole = ReadBytes(rejoin / "restart.jpg");
    const Bytes gapped = ReadBytes(rejoin / "baseline.jpg");
    const Bytes cut = ReadBytes(rejoin / "progressive.jpg");
    auto pad = [](Bytes& bytes) { bytes.resize((bytes.size() + 4095) / 4096 * 4096, 0); };
    Bytes bytes(4096, 0x11);
    const std::size_t wholeAt = bytes.size();
    bytes.insert(bytes.end(), whole.begin(), whole.end());
    pad(bytes);
    const std::size_t gappedAt = bytes.size();
    const std::size_t split = 28672;
    bytes.insert(bytes.end(), gapped.begin(), gapped.begin() + split);
    bytes.resize(bytes.size() + 7 * 4096, 0);
    bytes.insert(bytes.end(), gapped.begin() + split, gapped.end());
    pad(bytes);
    const std::size_t cutAt = bytes.size();
    bytes.insert(bytes.end(), cut.begin(), cut.begin() + static_cast<long>(cut.size() / 2));
    TempDir dir;
    const std::filesystem::path source = dir / "source.bin";
    WriteBytes(source, bytes);
    const std::filesystem::path out = dir / "out";
    const std::filesystem::path report = dir / "report.jsonl";
    const std::filesystem::path xml = dir / "report.xml";
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds", "jpg", "--report",
                                   report.string()});
#ifdef VANTRELO_WITH_DFXML
        args.insert(args.end(), {"--dfxml", xml.string()});
#endif
        args.push_back(source.string());
        args.push_back(out.string());
        return RunProgram(VANTRELO_CLI, args);
    };
    auto hits = [&] {
        std::map<std::size_t, json> byOffset;
        for (const json& line : ReadJsonLines(ReadText(report))) {
            if (line["type"] == "hit" && line["written"] == true) byOffset[line["offset"]] = line;
        }
        return byOffset;
    };

    ProgramResult alone = cli({"--no-rejoin", "-v"});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    std::map<std::size_t, json> found = hits();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[wholeAt]["decodes"], true);
    EXPECT_TRUE(found[wholeAt]["decoder_complaint"].is_null());
    const json& through = found[gappedAt];
    EXPECT_EQ(through["size"], gapped.size() + 7 * 4096);
    EXPECT_EQ(through["decodes"], false);
    EXPECT_NE(through["decoder_complaint"].get<std::string>().find("JPEG"), std::string::npos);
    EXPECT_GE(through["complaint_at"].get<std::size_t>(), split);
    EXPECT_LE(through["complaint_at"].get<std::size_t>(), through["size"].get<std::size_t>());
    const json& truncated = found[cutAt];
    EXPECT_EQ(truncated["cut_at_source_end"], true);
    EXPECT_EQ(truncated["decodes"], false);
    EXPECT_EQ(truncated["decoder_complaint"], "Premature end of JPEG file");
    const std::string listed = "\tdoes not decode: " + truncated["decoder_complaint"].get<std::string>() + " (byte " +
                               std::to_string(truncated["complaint_at"].get<std::size_t>()) + ")";
    EXPECT_NE(alone.out.find(std::to_string(cutAt) + "\tjpg\t" + std::to_string(cut.size() / 2) +
                             "\tFile0003.jpg" + listed + "\n"),
              std::string::npos)
        << alone.out;
    EXPECT_EQ(alone.out.find(std::to_string(wholeAt) + "\tjpg\t" + std::to_string(whole.size()) +
                             "\tFile0001.jpg\n"),
              0u)
        << alone.out;
#ifdef VANTRELO_WITH_DFXML
    pugi::xml_document document;
    ParseDfxml(xml, document);
    std::vector<std::string> verdicts;
    for (pugi::xml_node file : document.child("dfxml").children("fileobject")) {
        pugi::xml_node decodes = file.child("vantrelo:decodes");
        verdicts.push_back(std::string(decodes.text().get()) + "|" + decodes.attribute("complaint").value());
    }
    EXPECT_EQ(verdicts, (std::vector<std::string>{
                            "true|", "false|" + through["decoder_complaint"].get<std::string>(),
                            "false|Premature end of JPEG file"}));
#endif

    std::filesystem::remove_all(out);
    ProgramResult joined = cli({});
    ASSERT_EQ(joined.exitCode, 0) << joined.err;
    found = hits();
    EXPECT_EQ(found[gappedAt]["decodes"], true);
    EXPECT_FALSE(found[gappedAt]["pieces"].is_null());
    EXPECT_EQ(ReadBytes(out / "File0002.jpg"), gapped);
}

}  // namespace
}  // namespace vantrelo::testing
