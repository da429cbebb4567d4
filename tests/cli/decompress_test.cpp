// --decompress end to end, on archives made by tests/fixtures/walkers/compressed/
// make_fixtures.sh: the pictures inside a tar.gz, a deflated zip and a docx come back byte for
// byte, numbered on with the files of the source, each with its place in the report; a zip
// in a tar.gz is two levels deep; the depth, the cap and refused archives stop the decoding,
// and the report says so. Without --decompress only the streams themselves are found.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/report_check.h"
#include "decoders/stream_decoder.h"
#include "support/run_program.h"
#include "support/search_fixture.h"

namespace vantrelo::testing {
namespace {

using nlohmann::json;

const std::filesystem::path kFixtures =
    std::filesystem::path(VANTRELO_FIXTURES) / "walkers" / "compressed";
const std::filesystem::path kMedia = std::filesystem::path(VANTRELO_FIXTURES) / "media";

class DecompressTest : public ::testing::Test {
  protected:
    // Runs the shipped catalogue's --all over source, with the report; gives its lines.
    std::vector<json> Run(const std::filesystem::path& source, std::vector<std::string> args) {
        args.insert(args.begin(), {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--all", "--report",
                                   (dir / "report.jsonl").string()});
        args.push_back(source.string());
        args.push_back(out().string());
        result = RunProgram(VANTRELO_CLI, args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return ReadJsonLines(ReadText(dir / "report.jsonl"));
    }
    std::filesystem::path out() const { return dir / "out"; }
    static std::string ReadText(const std::filesystem::path& path) {
        const Bytes bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // The written hits that lie in decoded data, by place.
    static std::map<std::string, json> Inside(const std::vector<json>& lines) {
        std::map<std::string, json> found;
        for (const json& line : lines) {
            if (line["type"] == "hit" && line["written"] == true && line["place"].is_string()) {
                found[line["place"].get<std::string>()] = line;
            }
        }
        return found;
    }
    static std::vector<json> Decoded(const std::vector<json>& lines) {
        std::vector<json> decoded;
        for (const json& line : lines) {
            if (line["type"] == "decoded") decoded.push_back(line);
        }
        return decoded;
    }
    void ExpectFile(const json& hit, const char* picture) {
        EXPECT_EQ(ReadBytes(hit["path"].get<std::string>()), ReadBytes(kMedia / picture))
            << hit.dump();
    }

    TempDir dir;
    ProgramResult result;
};

TEST_F(DecompressTest, PicturesInsideATarGzAreFoundWithTheirPlace) {
    const std::vector<json> lines = Run(kFixtures / "pictures.tar.gz", {"--decompress"});
    const auto inside = Inside(lines);
    ASSERT_EQ(inside.size(), 3u) << result.out;
    // tar puts each member's data after its 512-byte header, in name order.
    std::set<std::string> kinds;
    for (const auto& [place, hit] : inside) {
        EXPECT_EQ(place.rfind("0:gz/", 0), 0u) << place;
        EXPECT_EQ(hit["inside"], json::parse(R"([{"offset":0,"kind":"gz","member":null}])"));
        kinds.insert(hit["kind"].get<std::string>());
        const std::string kind = hit["kind"];
        ExpectFile(hit, kind == "jpg"   ? "baseline.jpg"
                        : kind == "png" ? "palette.png"
                                        : "picture.bmp");
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"bmp", "jpg", "png"}));
    const auto decoded = Decoded(lines);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0]["decoding"], "whole");
    EXPECT_EQ(decoded[0]["cut_at_cap"], false);
    // In the order of the source: the stream's own line, what it decoded to, the files found
    // in it.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1]["kind"], "gz");
    EXPECT_EQ(lines[2]["type"], "decoded");
    for (std::size_t k = 3; k < 6; ++k) EXPECT_TRUE(lines[k]["place"].is_string()) << k;
}

TEST_F(DecompressTest, WithoutDecompressOnlyTheStreamIsFound) {
    const std::vector<json> lines = Run(kFixtures / "pictures.tar.gz", {});
    EXPECT_TRUE(Inside(lines).empty());
    EXPECT_TRUE(Decoded(lines).empty());
    EXPECT_EQ(ReadBytes(out() / "File0001.gz"), ReadBytes(kFixtures / "pictures.tar.gz"));
}

// The hits of one kind in decoded data that gave no file because their stream stored them as
// they are, by place.
std::set<std::string> StoredAsTheyAre(const std::vector<json>& lines) {
    std::set<std::string> places;
    for (const json& line : lines) {
        if (line["type"] == "hit" && line["place"].is_string() &&
            line["reason"] == "lies as it is in the data above") {
            places.insert(line["place"].get<std::string>());
        }
    }
    return places;
}

// How many written files hold exactly these bytes.
std::size_t Copies(const std::filesystem::path& folder, const Bytes& bytes) {
    std::size_t copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (ReadBytes(entry.path()) == bytes) ++copies;
    }
    return copies;
}

TEST_F(DecompressTest, TheMembersOfADeflatedZipAndADocxAreSearchedByName) {
    // The members deflate made smaller are found inside, by name; a PNG that deflate stored
    // as it is was found where it lies in the archive, and its hit inside gives no second
    // copy.
    struct Case {
        const char* archive;
        std::set<std::string> inside;
        std::set<std::string> stored;
        std::vector<std::string> pictures;
    };
    for (const Case& c :
         {Case{"pictures.zip",
               {"0:zip:pictures/baseline.jpg/0", "0:zip:pictures/picture.bmp/0"},
               {"0:zip:pictures/palette.png/0"},
               {"baseline.jpg", "picture.bmp", "palette.png"}},
          Case{"picture.docx",
               {"0:zip:docProps/thumbnail.jpeg/0"},
               {"0:zip:word/media/image1.png/0"},
               {"palette.png"}}}) {
        SCOPED_TRACE(c.archive);
        std::filesystem::remove_all(out());
        const std::vector<json> lines =
            Run(kFixtures / c.archive, {"--decompress", "--report-refused"});
        std::set<std::string> inside;
        for (const auto& [place, hit] : Inside(lines)) {
            if (hit["kind"] == "zip") continue;
            ASSERT_EQ(hit["inside"].size(), 1u);
            EXPECT_EQ(hit["inside"][0]["offset"], 0);
            EXPECT_EQ(hit["inside"][0]["kind"], "zip");
            EXPECT_EQ(place, "0:zip:" + hit["inside"][0]["member"].get<std::string>() + "/0");
            inside.insert(place);
        }
        EXPECT_EQ(inside, c.inside);
        EXPECT_EQ(StoredAsTheyAre(lines), c.stored);
        for (const std::string& picture : c.pictures) {
            EXPECT_EQ(Copies(out(), ReadBytes(kMedia / picture)), 1u) << picture;
        }
    }
}

TEST_F(DecompressTest, AStoredPictureOutsideTheRangeSearchedComesFromItsMember) {
    // The docx's picture lies 34,278 bytes in; a search of its first 1,000 bytes does not
    // find it there, so its member gives it.
    const std::vector<json> lines = Run(kFixtures / "picture.docx",
                                        {"--decompress", "--report-refused", "--length", "1000"});
    EXPECT_TRUE(StoredAsTheyAre(lines).empty());
    EXPECT_EQ(Inside(lines).count("0:zip:word/media/image1.png/0"), 1u);
    EXPECT_EQ(Copies(out(), ReadBytes(kMedia / "palette.png")), 1u);
}

TEST_F(DecompressTest, AZipInATarGzIsTwoLevelsDownAndTheDepthStopsThere) {
    const std::vector<json> lines =
        Run(kFixtures / "zip_in.tar.gz", {"--decompress", "--report-refused"});
    const auto inside = Inside(lines);
    // The zip in the tar, two of its pictures in its members, the third (stored as it is)
    // where it lies in the tar.
    EXPECT_EQ(inside.at("0:gz/512")["kind"], "zip");
    std::set<std::string> inMembers;
    for (const auto& [place, hit] : inside) {
        if (hit["inside"].size() < 2) continue;
        ASSERT_EQ(hit["inside"].size(), 2u) << place;
        EXPECT_EQ(hit["inside"][1]["offset"], 512);
        EXPECT_EQ(hit["inside"][1]["kind"], "zip");
        inMembers.insert(place);
    }
    EXPECT_EQ(inMembers, (std::set<std::string>{"0:gz/512:zip:pictures/baseline.jpg/0",
                                                "0:gz/512:zip:pictures/picture.bmp/0"}));
    EXPECT_EQ(StoredAsTheyAre(lines),
              std::set<std::string>{"0:gz/512:zip:pictures/palette.png/0"});
    for (const char* picture : {"baseline.jpg", "picture.bmp", "palette.png"}) {
        EXPECT_EQ(Copies(out(), ReadBytes(kMedia / picture)), 1u) << picture;
    }
    // With one level, the zip is found in the tar but its members are not decoded.
    std::filesystem::remove_all(out());
    const std::vector<json> shallow =
        Run(kFixtures / "zip_in.tar.gz", {"--decompress", "--decompress-depth", "1"});
    EXPECT_EQ(Inside(shallow).count("0:gz/512"), 1u);
    for (const auto& [place, hit] : Inside(shallow)) EXPECT_EQ(hit["inside"].size(), 1u);
    std::size_t notDecoded = 0;
    for (const json& d : Decoded(shallow)) {
        if (d["decoding"] == "not decoded: as deep as the search goes") ++notDecoded;
    }
    EXPECT_EQ(notDecoded, 3u);
}

TEST_F(DecompressTest, FilesInsideNumberOnFromTheFilesOfTheSource) {
    // The tar.gz between two pictures, the second a window further on: the pictures inside
    // take the numbers after the first.
    const Bytes source = Concat({ReadBytes(kMedia / "palette.png"), Junk(3000, 1),
                                 ReadBytes(kFixtures / "pictures.tar.gz"), Junk(70000, 2),
                                 ReadBytes(kMedia / "truecolour.png")});
    WriteBytes(dir / "source.bin", source);
    Run(dir / "source.bin", {"--decompress"});
    EXPECT_EQ(ReadBytes(out() / "File0001.png"), ReadBytes(kMedia / "palette.png"));
    EXPECT_EQ(ReadBytes(out() / "File0002.png"), ReadBytes(kMedia / "palette.png"));
    EXPECT_EQ(ReadBytes(out() / "File0003.png"), ReadBytes(kMedia / "truecolour.png"));
}

TEST_F(DecompressTest, BombsStopAtTheCapAndTheReportSaysSo) {
    // 64 MiB of zeros in some 64 and 10 KiB: past 1,000 times their size.
    for (const char* bomb : {"zeros.gz", "zeros.xz"}) {
        if (std::string(bomb) == "zeros.xz" && !CanDecode(Codec::Xz)) continue;
        SCOPED_TRACE(bomb);
        std::filesystem::remove_all(out());
        const std::vector<json> lines = Run(kFixtures / bomb, {"--decompress"});
        const auto decoded = Decoded(lines);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded[0]["decoding"], "stopped at the cap");
        EXPECT_EQ(decoded[0]["cut_at_cap"], true);
        const std::uint64_t size = std::filesystem::file_size(kFixtures / bomb);
        EXPECT_EQ(decoded[0]["decoded_bytes"], size * 1000);
        EXPECT_EQ(lines.back()["streams_cut_at_cap"], 1);
        EXPECT_NE(result.err.find("cap"), std::string::npos) << result.err;
        // The limit in bytes takes the place of the ratio when it is less.
        std::filesystem::remove_all(out());
        const auto limited =
            Decoded(Run(kFixtures / bomb, {"--decompress", "--decompress-limit", "1M"}));
        ASSERT_EQ(limited.size(), 1u);
        EXPECT_EQ(limited[0]["decoded_bytes"], 1 << 20);
    }
}

TEST_F(DecompressTest, NestedAndOverlappingZipsAreBounded) {
    // Zips in zips, four deep: three levels are decoded, and the fourth is said not to be.
    const std::vector<json> lines =
        Run(kFixtures / "nested.zip", {"--decompress", "--decompress-ratio", "1000000"});
    std::size_t deepest = 0;
    std::size_t depthRefused = 0;
    for (const json& d : Decoded(lines)) {
        deepest = std::max<std::size_t>(deepest, d["inside"].is_array() ? d["inside"].size() : 0);
        if (d["decoding"] == "not decoded: as deep as the search goes") ++depthRefused;
    }
    EXPECT_EQ(deepest, 3u);
    EXPECT_EQ(depthRefused, 16u);
    // Two central entries for one member: no archive, so nothing is decoded.
    std::filesystem::remove_all(out());
    const std::vector<json> overlapping = Run(kFixtures / "overlapping.zip", {"--decompress"});
    EXPECT_TRUE(Decoded(overlapping).empty());
}

TEST_F(DecompressTest, ADryRunListsThePlacesAndWritesNothing) {
    const std::filesystem::path source = kFixtures / "zip_in.tar.gz";
    const ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--all", "--dry-run",
                                  "--decompress", source.string(), out().string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("0:gz/512:zip:pictures/baseline.jpg/0\tjpg\t1042\tFile0001.jpg"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(out()));
}

TEST_F(DecompressTest, AFileOfManyMembersIsOneFileHoweverItsHitsAreSized) {
    // Forty gzip members over several windows: the threads reading ahead size each member's
    // hit alone, and the scan the whole file; without them, or kind by kind, the same.
    Bytes members;
    for (int k = 0; k < 40; ++k) {
        const Bytes member = ReadBytes(kFixtures / (k % 2 == 0 ? "best.gz" : "fast.gz"));
        members.insert(members.end(), member.begin(), member.end());
    }
    WriteBytes(dir / "source.bin", Concat({Junk(1000, 4), members, Junk(70000, 5), members}));
    std::string first;
    for (const std::vector<std::string>& how :
         {std::vector<std::string>{"--threads", "3"}, {"--threads", "0"}, {"--per-kind"}}) {
        std::vector<std::string> args = {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--kinds", "gz",
                                         "--dry-run"};
        args.insert(args.end(), how.begin(), how.end());
        args.push_back((dir / "source.bin").string());
        args.push_back(out().string());
        const ProgramResult run = RunProgram(VANTRELO_CLI, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (first.empty()) first = run.out;
        EXPECT_EQ(run.out, first) << how[0];
    }
    const std::string size = std::to_string(members.size());
    EXPECT_EQ(first, "1000\tgz\t" + size + "\tFile0001.gz\n" +
                         std::to_string(1000 + members.size() + 70000) + "\tgz\t" + size +
                         "\tFile0002.gz\nOperation finished.\nFound: 2 file(s).\n");
}

TEST_F(DecompressTest, KindByKindFindsWhatOneReadFinds) {
    // Each pass finds every selected kind inside the streams of its own kind.
    const auto listing = [&](const char* mode) {
        std::vector<std::string> args = {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--all",
                                         "--dry-run", "--decompress"};
        if (mode != nullptr) args.push_back(mode);
        args.push_back((kFixtures / "zip_in.tar.gz").string());
        args.push_back(out().string());
        const ProgramResult run = RunProgram(VANTRELO_CLI, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::set<std::string> found;  // place, kind and size of each line
        std::size_t at = 0;
        for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = run.out.substr(at, end - at);
            const std::size_t third = line.find('\t', line.find('\t', line.find('\t') + 1) + 1);
            if (third != std::string::npos) found.insert(line.substr(0, third));
        }
        return found;
    };
    const std::set<std::string> oneRead = listing(nullptr);
    EXPECT_EQ(oneRead.size(), 6u);
    EXPECT_EQ(listing("--per-kind"), oneRead);
}

TEST_F(DecompressTest, TheOptionsAreChecked) {
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--decompress-depth", "2"},
          {"--decompress", "--decompress-depth", "0"},
          {"--decompress", "--decompress-ratio", "0"},
          {"--decompress", "--decompress-limit", "0"}}) {
        std::vector<std::string> args = wrong;
        args.insert(args.begin(), {"--catalogue", VANTRELO_SHIPPED_CATALOGUE, "--all"});
        args.push_back((kFixtures / "best.gz").string());
        args.push_back(out().string());
        EXPECT_EQ(RunProgram(VANTRELO_CLI, args).exitCode, 2) << wrong[0];
    }
}

}  // namespace
}  // namespace vantrelo::testing
