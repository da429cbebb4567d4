// Output a user can sort, end to end: files named by what they are (the catalogue's
// detected key), numbered per extension; each extension's files in a folder of its own
// (--by-kind), never through a link; files left out by size; what each file says of itself
// in the report, and its date kept on the file (--keep-dates).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <nlohmann/json.hpp>

#include "cli/report_check.h"
#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

using json = nlohmann::json;

// Lays real fixture files into a source of junk, runs the command line on it and compares the
// names and bytes of what appears under the destination with what was laid. The fixture class
// holds the three steps, which go in that order: lay the source, run the program, read the
// destination back as a sorted map from relative path to content. Comparing whole maps catches a
// missing file, a wrong name and an extra file alike. Further cases set the dry run, the listing
// and the report against the files of a search.
const std::filesystem::path kFixtures = VANTRELO_FIXTURES;

// A real file, and where it lies among the fixtures.
struct Fixture {
    // The folder below the fixtures' root; it may have more than one level, as in "walkers/zip".
    const char* group;
    // The extension matters beyond finding the file: the family test takes it as the extension the
    // program has to give, so a fixture must carry the one that suits its content.
    const char* name;
};

// Every member of the families the shipped catalogue names by type (OpenDocument and EPUB
// also with their entries sorted, as Debian ships them; a language pack beside an add-on;
// drivers built as libraries, as Wine builds some), and one plain file of each of those rows.
const Fixture kFamily[] = {
    {"naming", "letter.docx"},
    {"naming", "sheet.xlsx"},
    {"naming", "slides.pptx"},
    {"naming", "letter.odt"},
    {"naming", "sheet.ods"},
    {"naming", "slides.odp"},
    {"naming", "drawing.odg"},
    {"naming", "letter.epub"},
    {"naming", "sorted.odt"},
    {"naming", "sorted.epub"},
    {"naming", "langpack.xpi"},
    {"naming", "program.jar"},
    {"walkers/zip", "signed.apk"},
    {"naming", "addon.xpi"},
    {"walkers/zip", "plain.zip"},
    {"naming", "clip.m4v"},
    {"naming", "clip.f4v"},
    {"walkers/isobmff", "plain.mp4"},
    {"naming", "book.m4b"},
    {"walkers/isobmff", "tone.m4a"},
    {"naming", "clip.3g2"},
    {"walkers/isobmff", "clip.3gp"},
    {"walkers/isobmff", "clip.mov"},
    {"naming", "tone.mka"},
    {"walkers/matroska", "clip.mkv"},
    {"walkers/matroska", "clip.webm"},
    {"naming", "exported.sys"},
    {"naming", "kernel.sys"},
    {"walkers/programs", "library.dll"},
    {"walkers/programs", "console.exe"},
};

// Takes what follows the last dot: "letter.docx" gives "docx". For a name without a dot, npos plus
// one wraps to 0 and the whole name comes back.
std::string ExtensionOf(const std::string& name) {
    return name.substr(name.rfind('.') + 1);
}

Bytes FixtureBytes(const Fixture& f) {
    return ReadBytes(kFixtures / f.group / f.name);
}

// Holds one source and one destination for each test. The destination is not created here, so a
// test can see whether the program made it, or put older files there first.
class NamingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = dir / "source.bin";
        destination = dir / "out";
    }
    // The fixtures laid in junk, each in a stretch of its own.
    void Lay(const std::vector<Fixture>& fixtures) {
        Bytes bytes;
        // The seed sets both the content and the length asked for each stretch. 280 gives 300 + 37
        // * 30 = 1410 bytes and 281 gives 1447, so the files begin at uneven offsets and no two
        // neighbouring stretches are alike in length.
        std::uint32_t seed = 280;
        for (const Fixture& f : fixtures) {
            const Bytes junk = Junk(300 + 37 * (seed % 50), seed);
            ++seed;
            bytes.insert(bytes.end(), junk.begin(), junk.end());
            const Bytes file = FixtureBytes(f);
            bytes.insert(bytes.end(), file.begin(), file.end());
        }
        // Junk after the last file keeps its end apart from the end of the source, so its length
        // cannot come from the source simply running out.
        const Bytes end = Junk(2000, 1);
        bytes.insert(bytes.end(), end.begin(), end.end());
        WriteBytes(source, bytes);
    }
    ProgramResult Cli(std::vector<std::string> args,
                      const std::string& catalogue = VANTRELO_SHIPPED_CATALOGUE) {
        // The catalogue goes in front, so a caller passes just its own options and paths; the
        // shipped catalogue serves unless a test names another.
        args.insert(args.begin(), {"--catalogue", catalogue});
        return RunProgram(VANTRELO_CLI, args);
    }
    // The files under the destination, folders and all, with their bytes.
    std::map<std::string, Bytes> Written() const {
        std::map<std::string, Bytes> files;
        // A run that wrote nothing may leave no destination, and iterating over a missing folder
        // would throw; the empty map says the same thing.
        if (!std::filesystem::exists(destination)) return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(destination)) {
            if (!entry.is_regular_file()) continue;
            // generic_string writes forward slashes on every platform, so expected keys such as
            // "jpg/File0002.jpg" hold on Windows too.
            files[std::filesystem::relative(entry.path(), destination).generic_string()] =
                ReadBytes(entry.path());
        }
        return files;
    }
    TempDir dir;
    std::filesystem::path source;
    std::filesystem::path destination;
};

TEST_F(NamingTest, EachMemberOfAFamilyIsNamedByWhatItIsInBothModes) {
    const std::vector<Fixture> laid(std::begin(kFamily), std::end(kFamily));
    Lay(laid);
    // The same expectation is checked for the default search and for --per-kind, so names and
    // numbers must not depend on the way the source is read.
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, std::vector<std::string>{"--per-kind"}}) {
        SCOPED_TRACE(mode.empty() ? "one read" : "per kind");
        // Files from the mode before would push the numbering on and mix with the new ones.
        std::filesystem::remove_all(destination);
        std::vector<std::string> args = mode;
        // Names the catalogue's rows, not the extensions: docx, jar or m4v are not asked for here,
        // they come from what a row finds in the file.
        args.insert(args.end(), {"--kinds", "zip,mp4,m4a,mov,3gp,mkv,webm,exe", source.string(),
                                 destination.string()});
        ProgramResult run = Cli(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Each file under its own extension, numbered in the order they lie: the office
        // documents' pictures inside them are no kind searched here.
        std::map<std::string, Bytes> expected;
        // Keeps one counter for each extension. The two xpi fixtures become File0001.xpi and
        // File0002.xpi, though a jar, an apk and the sorted documents share their row. Counting
        // follows the order of the table, which is the order in the source.
        std::map<std::string, int> numbered;
        for (const Fixture& f : laid) {
            const std::string extension = ExtensionOf(f.name);
            char name[32];
            std::snprintf(name, sizeof name, "File%04d.%s", ++numbered[extension],
                          extension.c_str());
            expected[name] = FixtureBytes(f);
        }
        EXPECT_EQ(Written(), expected);
    }
}

TEST_F(NamingTest, ACatalogueWithoutTheKeyGivesTheRowsOwnNames) {
    // The shipped catalogue without its detected lines: every file takes its row's name.
    const Bytes shipped = ReadBytes(VANTRELO_SHIPPED_CATALOGUE);
    std::string text(shipped.begin(), shipped.end()), plain;
    // Copies the catalogue line by line, leaving out those that begin with the key. A last line
    // without a newline ends at the text's size; at then moves past the end and the loop stops.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("detected=", 0) != 0) plain += line + "\n";
        at = end + 1;
    }
    WriteText(dir / "plain.ini", plain);
    Lay({{"naming", "letter.docx"},
         {"naming", "program.jar"},
         {"walkers/zip", "plain.zip"},
         {"naming", "clip.m4v"},
         {"naming", "tone.mka"},
         {"naming", "clip.3g2"}});
    ProgramResult run = Cli({"--kinds", "zip,mp4,3gp,mkv", source.string(), destination.string()},
                            (dir / "plain.ini").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Written()) names.push_back(name);
    // The map is sorted by name, hence the order here. The docx, the jar and the plain archive all
    // fall back to zip, the m4v to mp4, the mka to mkv and the 3g2 to 3gp.
    EXPECT_EQ(names, (std::vector<std::string>{"File0001.3gp", "File0001.mkv", "File0001.mp4",
                                               "File0001.zip", "File0002.zip", "File0003.zip"}));
}

TEST_F(NamingTest, TheDryRunAndTheListSayTheNamesTheSearchGives) {
    Lay({{"naming", "letter.docx"},
         {"walkers/zip", "plain.zip"},
         {"naming", "sheet.ods"},
         {"naming", "letter.docx"},
         {"naming", "clip.m4v"}});
    // A file already there moves the numbering on, in the dry run as in the search.
    std::filesystem::create_directories(destination);
    // With number 1 taken, the two documents must become File0002.docx and File0003.docx, while
    // the other extensions still start at 1.
    WriteText(destination / "File0001.docx", "older");
    ProgramResult dry =
        Cli({"--dry-run", "--kinds", "zip,mp4", source.string(), destination.string()});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    std::vector<std::string> listed;
    for (std::size_t at = 0; at < dry.out.size();) {
        const std::size_t end = dry.out.find('\n', at);
        const std::string line = dry.out.substr(at, end - at);
        at = end + 1;
        // The listing's rows are told from the lines around them by having at least three tabs;
        // the name is the last column.
        if (std::count(line.begin(), line.end(), '\t') >= 3) {
            listed.push_back(line.substr(line.rfind('\t') + 1));
        }
    }
    // The dry run lists the files in the order they lie in the source, so this list is not sorted,
    // and the number of each docx shows that the older file was counted.
    EXPECT_EQ(listed, (std::vector<std::string>{"File0002.docx", "File0001.zip", "File0001.ods",
                                                "File0003.docx", "File0001.m4v"}));
    ProgramResult run = Cli({"--kinds", "zip,mp4", source.string(), destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Written()) names.push_back(name);
    // The search's result holds the older file as well, and the map gives names in sorted order,
    // so the dry run's list gets both treatments before the two are compared.
    listed.push_back("File0001.docx");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(names, listed);

    // --list: the names a row may give, as a sixth column where it names by type.
    ProgramResult list = Cli({"--list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // A row that names by type ends in one more column with its further extensions. The webm row
    // has none, so its line must end right after its own extension.
    EXPECT_NE(list.out.find("\tstructure zip\tzip\tdocx,xlsx,pptx,"), std::string::npos);
    EXPECT_NE(list.out.find("\tstructure mkv\tmkv\tmka\n"), std::string::npos);
    EXPECT_NE(list.out.find("\tstructure webm\twebm\n"), std::string::npos);
    // A kind asked for by a name its row gives by type is no kind: the row is named.
    ProgramResult asked = Cli({"--kinds", "docx", source.string(), destination.string()});
    // Exit code 2 marks a usage error. The message has to lead the user from the extension to the
    // row that can give it.
    EXPECT_EQ(asked.exitCode, 2);
    EXPECT_NE(asked.err.find("no kind 'docx' in the catalogue (see --list); the files of ZIP "
                             "are named 'docx' when they hold one: give --kinds ZIP"),
              std::string::npos)
        << asked.err;
}

TEST_F(NamingTest, RowsThatGiveOneExtensionNumberOnFromEachOtherInEveryOrder) {
    // The mp4 row names M4V files m4v; a row of its own takes the same files by their brand.
    const std::string mp4 =
        "[MP4]\ntype=Video\nheader_4=66\nheader_5=74\nheader_6=79\nheader_7=70\nsizeoffset=--\n"
        "structure=mp4\ndetected=m4v\n\n";
    // Asks for two more bytes than the row above, so it takes the clips, and tone.m4a as well, but
    // not the plain mp4. Both rows therefore claim the clips, and each writes its own copy.
    const std::string m4v =
        "[M4V]\ntype=Video\nheader_4=66\nheader_5=74\nheader_6=79\nheader_7=70\nheader_8=4D\n"
        "header_9=34\nsizeoffset=--\nstructure=isobmff\n\n";
    Lay({{"naming", "clip.m4v"},
         {"walkers/isobmff", "plain.mp4"},
         {"naming", "clip.m4v"},
         {"walkers/isobmff", "tone.m4a"}});
    const Bytes clip = FixtureBytes({"naming", "clip.m4v"});
    const Bytes plain = FixtureBytes({"walkers/isobmff", "plain.mp4"});
    const Bytes tone = FixtureBytes({"walkers/isobmff", "tone.m4a"});
    // The numbers follow the order of the rows and then the order in the source. With the MP4 row
    // first, it writes the clips as 1 and 2, and the M4V row goes on with 3, 4 and 5. With the M4V
    // row first, clip, clip and tone take 1 to 3 and the MP4 row's clips 4 and 5.
    for (const auto& [catalogue, expected] :
         {std::pair{mp4 + m4v, std::map<std::string, Bytes>{{"File0001.m4v", clip},
                                                            {"File0002.m4v", clip},
                                                            {"File0001.mp4", plain},
                                                            {"File0003.m4v", clip},
                                                            {"File0004.m4v", clip},
                                                            {"File0005.m4v", tone}}},
          std::pair{m4v + mp4, std::map<std::string, Bytes>{{"File0001.m4v", clip},
                                                            {"File0002.m4v", clip},
                                                            {"File0003.m4v", tone},
                                                            {"File0004.m4v", clip},
                                                            {"File0005.m4v", clip},
                                                            {"File0001.mp4", plain}}}}) {
        WriteText(dir / "rows.ini", catalogue);
        for (const char* mode : {"--per-kind", "--threads"}) {
            // The first five characters, "[MP4]" or "[M4V]", tell which row order a failure
            // belongs to.
            SCOPED_TRACE(catalogue.substr(0, 5) + mode);
            std::filesystem::remove_all(destination);
            std::vector<std::string> args = {mode};
            // --threads needs a value of its own. With two threads the numbers still have to match
            // those of --per-kind, whichever row's files are found first.
            if (std::string(mode) == "--threads") args.push_back("2");
            args.insert(args.end(), {"--all", source.string(), destination.string()});
            ProgramResult run = Cli(args, (dir / "rows.ini").string());
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(Written(), expected);
        }
    }
}

TEST_F(NamingTest, ByKindWritesEachExtensionIntoAFolderOfItsOwn) {
    Lay({{"walkers/image", "baseline.jpg"},
         {"naming", "letter.docx"},
         {"walkers/image", "palette.png"},
         {"walkers/image", "progressive.jpg"}});
    // A folder already there keeps its files; the numbering in it moves on past them.
    std::filesystem::create_directories(destination / "jpg");
    // Takes number 1 inside the folder, so the two pictures laid here must become 2 and 3.
    WriteText(destination / "jpg" / "File0001.jpg", "older");
    // Lies beside the folders, not in one, so it must neither be touched nor move the numbering in
    // png, which starts at 1.
    WriteText(destination / "File0001.png", "beside the folders");
    ProgramResult dry = Cli({"--by-kind", "--dry-run", "--kinds", "jpg,png,zip", source.string(),
                             destination.string()});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    // The listing gives each file's path inside the destination, in the system's way.
#ifdef _WIN32
    const std::string separator = "\\";
#else
    const std::string separator = "/";
#endif
    EXPECT_NE(dry.out.find("\tjpg" + separator + "File0002.jpg\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("\tdocx" + separator + "File0001.docx\n"), std::string::npos) << dry.out;
    // The folder docx is named in the listing and still must not exist, which shows that the
    // listing is worked out without creating it.
    EXPECT_FALSE(std::filesystem::exists(destination / "docx"));  // a dry run makes nothing

    ProgramResult run = Cli({"--by-kind", "--report", (dir / "report.jsonl").string(), "--kinds",
                             "jpg,png,zip", source.string(), destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Both older files stand in this map with their first content, so an overwrite would fail the
    // comparison just as a wrong number would.
    const std::map<std::string, Bytes> expected = {
        {"File0001.png",
         {'b', 'e', 's', 'i', 'd', 'e', ' ', 't', 'h', 'e', ' ', 'f', 'o', 'l', 'd', 'e', 'r',
          's'}},
        {"jpg/File0001.jpg", {'o', 'l', 'd', 'e', 'r'}},
        {"jpg/File0002.jpg", FixtureBytes({"walkers/image", "baseline.jpg"})},
        {"jpg/File0003.jpg", FixtureBytes({"walkers/image", "progressive.jpg"})},
        {"png/File0001.png", FixtureBytes({"walkers/image", "palette.png"})},
        {"docx/File0001.docx", FixtureBytes({"naming", "letter.docx"})},
    };
    EXPECT_EQ(Written(), expected);
    const std::vector<json> lines = ReadJsonLines<json>(ReadText(dir / "report.jsonl"));
    EXPECT_EQ(lines.front()["by_kind"], true);
    for (const json& line : lines) {
        // Just the hit lines are looked at here; for each of them the folder in its path must
        // match the extension in its name.
        if (line["type"] != "hit") continue;
        EXPECT_EQ(std::filesystem::path(line["path"].get<std::string>()).parent_path().filename(),
                  ExtensionOf(line["name"]));
    }
}

TEST_F(NamingTest, ByKindRefusesAFolderNameThatALinkOrAFileHolds) {
    Lay({{"walkers/image", "baseline.jpg"}, {"walkers/image", "palette.png"}});
    std::filesystem::create_directories(destination);
    // The target of the first link. It has to stay empty, which is checked after each run, to show
    // that nothing was written through the link.
    std::filesystem::create_directories(dir / "elsewhere");
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; both paths are
        // handed in.
        void (*make)(const std::filesystem::path& at, const std::filesystem::path& elsewhere);
        const char* said;
    };
    const Case cases[] = {
#ifndef _WIN32
        {"a link to a folder",
         [](const std::filesystem::path& at, const std::filesystem::path& elsewhere) {
             std::filesystem::create_directory_symlink(elsewhere, at);
         },
         "a link stands at its name, and files are never written through one"},
        {"a link to nothing",
         [](const std::filesystem::path& at, const std::filesystem::path&) {
             // The link's target does not exist, so a check that follows links would find nothing
             // at this name. The refusal must come from looking at the link itself.
             std::filesystem::create_symlink("missing", at);
         },
         "a link stands at its name, and files are never written through one"},
#endif
        {"a file",
         [](const std::filesystem::path& at, const std::filesystem::path&) {
             WriteText(at, "a file named png");
         },
         "something that is no folder stands at its name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(destination / "png", dir / "elsewhere");
        // The second value repeats a flag already given, which makes that turn a real search. Both
        // turns must refuse alike, so a dry run does not promise names the search could not write.
        for (const char* dryRun : {"--dry-run", "--by-kind"}) {
            ProgramResult run = Cli(
                {"--by-kind", dryRun, "--kinds", "jpg,png", source.string(), destination.string()});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.err.find("Couldn't make the folder for the png files."),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(std::string("vantrelo-cli: the folder '") +
                                   (destination / "png").string() + "' can't be used: " + c.said),
                      std::string::npos)
                << run.err;
            // Refused before anything is written: no jpg folder, nothing through the link.
            EXPECT_EQ(ListNames(destination), std::vector<std::string>{"png"});
            // The jpg lies first in the source, yet no jpg folder may appear above and nothing
            // here: the folders for the kinds are checked before the first file is written.
            EXPECT_TRUE(ListNames(dir / "elsewhere").empty());
        }
        // Removes the link itself and not the folder it points to, leaving the name free for the
        // next case.
        std::filesystem::remove(destination / "png");
    }
}

TEST_F(NamingTest, FilesOutsideTheSizeRangeAreCountedAndNotWritten) {
    // Three pictures of three sizes: the smallest and the largest are left out.
    std::vector<Fixture> pictures = {{"walkers/image", "baseline.jpg"},
                                     {"walkers/image", "progressive.jpg"},
                                     {"walkers/image", "restart.jpg"}};
    Lay(pictures);
    // Sorted after the source was written, so this changes which picture counts as small, middle
    // or large and not where they lie.
    std::sort(pictures.begin(), pictures.end(), [](const Fixture& a, const Fixture& b) {
        return FixtureBytes(a).size() < FixtureBytes(b).size();
    });
    const Bytes small = FixtureBytes(pictures[0]);
    const Bytes middle = FixtureBytes(pictures[1]);
    // The three sizes must differ, or the range below would let in or leave out two pictures at
    // once.
    ASSERT_LT(small.size(), middle.size());
    ASSERT_LT(middle.size(), FixtureBytes(pictures[2]).size());
    // Both limits sit right at an edge: the minimum is one byte above the smallest picture, and
    // the maximum equals the middle one, which must still be written because the limit itself
    // counts as inside.
    ProgramResult run =
        Cli({"--min-size", std::to_string(small.size() + 1), "--max-size",
             std::to_string(middle.size()), "--report", (dir / "report.jsonl").string(), "--kinds",
             "jpg", source.string(), destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "Operation finished.\nFound: 1 file(s).\nLeft out: 2 file(s) outside the size "
              "range.\n");
    // The one left takes the first number.
    EXPECT_EQ(Written(), (std::map<std::string, Bytes>{{"File0001.jpg", middle}}));
    const std::vector<json> lines = ReadJsonLines<json>(ReadText(dir / "report.jsonl"));
    EXPECT_EQ(lines.front()["min_size"], small.size() + 1);
    EXPECT_EQ(lines.front()["max_size"], middle.size());
    bool counted = false;
    for (const json& line : lines) {
        // Refused lines can give other reasons, so the reason is matched too. The flag then makes
        // sure such a line was there at all, as a loop that finds none would pass silently.
        if (line["type"] == "refused" && line["reason"] == "outside the size range") {
            EXPECT_EQ(line["hits"], 2);
            counted = true;
        }
    }
    EXPECT_TRUE(counted);
    // A range no file fits is refused as a usage error.
    ProgramResult wrong = Cli({"--min-size", "2K", "--max-size", "1K", "--kinds", "jpg",
                               source.string(), destination.string()});
    // The sizes in the message are worked out, 2K as 2048 and 1K as 1024, so this also checks that
    // the suffix is read.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("--min-size 2048 is more than --max-size 1024"), std::string::npos);
}

TEST_F(NamingTest, TheReportSaysWhatEachFileSaysOfItselfAndKeepDatesSetsItsTime) {
    // One file of each kind, so each gets number 1 under its own extension and can be looked up by
    // name in the report.
    Lay({{"facts", "camera.jpg"},
         {"facts", "notes.zip"},
         {"facts", "tone.wav"},
         {"facts", "clip.mkv"},
         {"facts", "letter.pdf"}});
    ProgramResult run = Cli({"--keep-dates", "--report", (dir / "report.jsonl").string(), "--kinds",
                             "jpg,zip,wav,mkv,pdf", source.string(), destination.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, json> byName;
    for (const json& line : ReadJsonLines<json>(ReadText(dir / "report.jsonl"))) {
        if (line["type"] == "hit") byName[line["name"]] = line;
    }
    // Stops the test if a hit is missing or two share a name, since a lookup in the map would
    // otherwise add an empty entry and the failures after it would mislead.
    ASSERT_EQ(byName.size(), 5u);
    const json& picture = byName["File0001.jpg"];
    EXPECT_EQ(picture["format"], "jpg");
    EXPECT_EQ(picture["width"], 64);
    EXPECT_EQ(picture["height"], 48);
    // The date keeps the zone the picture states, +02:00, and is not turned into UTC; the file's
    // time further down is the same instant counted in UTC.
    EXPECT_EQ(picture["date"], "2019-07-14T15:16:17+02:00");
    EXPECT_EQ(picture["date_from"], "EXIF DateTimeOriginal");
    EXPECT_EQ(picture["date_kept"], true);
    EXPECT_EQ(byName["File0001.wav"]["duration_seconds"], 1.5);
    // A sound file that states no date has null both for the date and for whether it was kept,
    // which is different from false.
    EXPECT_EQ(byName["File0001.wav"]["date"], nullptr);
    EXPECT_EQ(byName["File0001.wav"]["date_kept"], nullptr);
    EXPECT_EQ(byName["File0001.mkv"]["own_name"], "A clip for tests");
    EXPECT_EQ(byName["File0001.pdf"]["own_name"], "A letter for tests");
    EXPECT_EQ(byName["File0001.zip"]["date"], "2020-06-07T08:09:10Z");

#ifndef _WIN32
    // The files' times are their dates (the picture's at +02:00: 13:16:17 UTC).
    const auto seconds = [&](const char* name) {
        // Starts out zeroed, so if stat fails the lambda gives 0 and the comparison fails along
        // with the check on stat.
        struct stat info {};
        EXPECT_EQ(stat((destination / name).c_str(), &info), 0) << name;
        return static_cast<long long>(info.st_mtime);
    };
    EXPECT_EQ(seconds("File0001.jpg"), 1563110177);
    // 08:09:10 UTC on 7 June 2020 in seconds since 1970; the archive's date carries a Z, so no
    // offset comes into it.
    EXPECT_EQ(seconds("File0001.zip"), 1591517350);
#endif
    // A file that states no date keeps the time it was written at.
    EXPECT_GT(std::filesystem::last_write_time(destination / "File0001.wav"),
              std::filesystem::last_write_time(destination / "File0001.zip"));
}

}  // namespace
}  // namespace vantrelo::testing
