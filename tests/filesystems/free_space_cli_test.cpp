// vantrelo-cli --unallocated on disks made by the real tools, behind MBR and GPT tables and
// without one: every deleted file comes back, nothing of allocated space does, at the
// offsets a whole-image search gives; and the reports say where each file lay and which
// file owns allocated space.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include <nlohmann/json.hpp>

#include "tests/cli/report_check.h"
#include "tests/filesystems/disk_images.h"

namespace vantrelo::testing {
namespace {

using nlohmann::json;

struct Search {
    ProgramResult program;
    json searchLine;
    // The hits that gave a file, and the file's bytes.
    std::vector<json> written;
    std::map<std::string, Bytes> files;
};

class FreeSpaceCliTest : public DiskImagesTest {
  protected:
    Search Run(const std::string& image, std::vector<std::string> options,
               const std::string& name = "out") {
        Search run;
        const std::filesystem::path out = dir / name;
        const std::filesystem::path report = dir / (name + ".jsonl");
        options.insert(options.end(),
                       {"--all", "--report", report.string(), Image(image).string(), out.string()});
        run.program = RunProgram(VANTRELO_CLI, options);
        if (!std::filesystem::exists(report)) return run;
        for (const json& line : ReadJsonLines(ReadText(report))) {
            if (line["type"] == "search") run.searchLine = line;
            if (line["type"] == "hit" && line["written"] == true) run.written.push_back(line);
        }
        for (const json& hit : run.written) {
            run.files[hit["name"]] = ReadBytes(out / hit["name"].get<std::string>());
        }
        return run;
    }
};

bool HoldsFile(const Search& run, const Bytes& bytes) {
    for (const auto& [name, file] : run.files) {
        if (file == bytes) return true;
    }
    return false;
}

// Every deleted file of each image comes back whole; no file written is any part of a kept
// file; each lies in the image at its offset, in free space by the report.
TEST_F(FreeSpaceCliTest, FreeSpaceGivesEveryDeletedFileAndNothingOfAllocatedSpace) {
    for (const char* image : {"mbr.img", "gpt.img", "fat32.img"}) {
        SCOPED_TRACE(image);
        const Search run = Run(image, {"--unallocated"}, std::string("out-") + image);
        ASSERT_EQ(run.program.exitCode, 0) << run.program.err;
        EXPECT_EQ(run.searchLine["unallocated"], true);
        EXPECT_EQ(run.searchLine["file_systems"].size(),
                  std::string(image) == "fat32.img" ? 1u : 3u);
        const std::vector<DiskFile> deleted = FilesOf(image, false);
        const std::vector<DiskFile> kept = FilesOf(image, true);
        for (const DiskFile& file : deleted) EXPECT_TRUE(HoldsFile(run, file.bytes)) << file.path;
        const Bytes whole = ReadBytes(Image(image));
        for (const json& hit : run.written) {
            const std::string name = hit["name"];
            SCOPED_TRACE(name);
            const Bytes& bytes = run.files.at(name);
            for (const DiskFile& file : kept) EXPECT_EQ(Find(file.bytes, bytes), std::string::npos);
            EXPECT_EQ(hit["allocation"], "unallocated");
            EXPECT_TRUE(hit["owner"].is_null());
            const auto offset = hit["offset"].get<std::size_t>();
            ASSERT_LE(offset + bytes.size(), whole.size());
            EXPECT_TRUE(
                std::equal(bytes.begin(), bytes.end(), whole.begin() + static_cast<long>(offset)));
        }
    }
}

// The files of free space are the whole search's files that start in free space: the same
// offsets, sizes and bytes.
TEST_F(FreeSpaceCliTest, FreeSpaceGivesTheWholeSearchsFilesOfFreeSpace) {
    for (const char* image : {"mbr.img", "gpt.img"}) {
        SCOPED_TRACE(image);
        using File = std::tuple<std::uint64_t, std::uint64_t, std::string>;
        const auto filesOf = [](const Search& run, bool freeOnly) {
            std::set<File> files;
            for (const json& hit : run.written) {
                if (freeOnly && hit["allocation"] != "unallocated") continue;
                files.insert({hit["offset"].get<std::uint64_t>(),
                              hit["bytes_written"].get<std::uint64_t>(),
                              hit["sha256"].get<std::string>()});
            }
            return files;
        };
        const Search free = Run(image, {"--unallocated"}, "free");
        const Search whole = Run(image, {}, "whole");
        ASSERT_EQ(free.program.exitCode, 0) << free.program.err;
        ASSERT_EQ(whole.program.exitCode, 0) << whole.program.err;
        EXPECT_FALSE(free.written.empty());
        EXPECT_EQ(filesOf(free, false), filesOf(whole, true));
        EXPECT_GT(whole.written.size(), free.written.size());
        std::filesystem::remove_all(dir / "free");
        std::filesystem::remove_all(dir / "whole");
    }
}

// A whole search's report and DFXML say of each file whether its first byte lay in allocated
// or free space, of which file system, and which file owns allocated space.
TEST_F(FreeSpaceCliTest, TheReportsSayWhereEachFileLayAndWhichFileOwnsIt) {
    const std::filesystem::path dfxml = dir / "report.xml";
    const Search run = Run("gpt.img", {"--dfxml", dfxml.string()});
    ASSERT_EQ(run.program.exitCode, 0) << run.program.err;
    // The swap partition is named in a warning.
    EXPECT_NE(run.program.err.find("holds no file system known here"), std::string::npos);
    const json& systems = run.searchLine["file_systems"];
    ASSERT_EQ(systems.size(), 3u);
    EXPECT_EQ(systems[0]["type"], "ext4");
    EXPECT_EQ(systems[1]["type"], "fat32");
    EXPECT_EQ(systems[2]["type"], "ntfs");
    EXPECT_EQ(run.searchLine["unallocated"], false);
    // Each file of the manifest, by the hit whose file it is.
    std::map<std::string, json> hitOf;
    for (const DiskFile& file : FilesOf("gpt.img", true)) {
        for (const json& hit : run.written) {
            if (run.files.at(hit["name"]) == file.bytes) hitOf[file.path] = hit;
        }
    }
    for (const DiskFile& file : FilesOf("gpt.img", false)) {
        for (const json& hit : run.written) {
            if (run.files.at(hit["name"]) == file.bytes) hitOf[file.path] = hit;
        }
    }
    for (bool kept : {true, false}) {
        for (const DiskFile& file : FilesOf("gpt.img", kept)) {
            SCOPED_TRACE(file.path);
            ASSERT_TRUE(hitOf.count(file.path));
            const json& hit = hitOf[file.path];
            EXPECT_EQ(hit["allocation"], kept ? "allocated" : "unallocated");
            EXPECT_EQ(hit["owner"].is_null() ? "" : hit["owner"].get<std::string>(),
                      kept ? file.path : "");
            // The file system it lay in starts at or before it.
            bool inOne = false;
            for (const json& system : systems) {
                inOne = inOne || (system["offset"] == hit["file_system_offset"] &&
                                  system["offset"].get<std::uint64_t>() <= hit["offset"]);
            }
            EXPECT_TRUE(inOne);
        }
    }
#ifdef VANTRELO_WITH_DFXML
    pugi::xml_document document;
    ParseDfxml(dfxml, document);
    std::size_t volumes = 0;
    for (pugi::xml_node volume : document.child("dfxml").children("volume")) {
        EXPECT_EQ(volume.attribute("offset").as_ullong(), systems[volumes]["offset"]);
        EXPECT_EQ(std::string(volume.child_value("ftype_str")), systems[volumes]["type"]);
        ++volumes;
    }
    EXPECT_EQ(volumes, 3u);
    std::size_t placed = 0;
    for (pugi::xml_node file : document.child("dfxml").children("fileobject")) {
        const std::string name =
            std::filesystem::path(DfxmlText(file.child("filename"))).filename().string();
        for (const json& hit : run.written) {
            if (hit["name"] != name) continue;
            EXPECT_EQ(std::string(file.child_value("vantrelo:allocation")), hit["allocation"]);
            EXPECT_EQ(std::string(file.child_value("vantrelo:owner")),
                      hit["owner"].is_null() ? "" : hit["owner"].get<std::string>());
            EXPECT_EQ(file.child("vantrelo:file_system_offset").text().as_ullong(),
                      hit["file_system_offset"]);
            ++placed;
        }
    }
    EXPECT_EQ(placed, run.written.size());
#endif
}

// With --offset and --length, the free space within that range: here the FAT32 partition.
TEST_F(FreeSpaceCliTest, ARangeWithFreeSpaceOnlyGivesTheFreeSpaceInTheRange) {
    const Search run = Run("mbr.img", {"--unallocated", "--offset", "10M", "--length", "34M"});
    ASSERT_EQ(run.program.exitCode, 0) << run.program.err;
    const std::vector<DiskFile> deleted = FilesOf("fat32.img", false);
    EXPECT_EQ(run.written.size(), deleted.size());
    for (const DiskFile& file : deleted) EXPECT_TRUE(HoldsFile(run, file.bytes)) << file.path;
    for (const json& hit : run.written) EXPECT_EQ(hit["file_system_offset"], 10 << 20);
}

// A source without a file system known here: a clear message, exit 1, nothing created, not
// the destination and not the report.
TEST(FreeSpaceRefusalTest, ASourceWithoutAFileSystemIsRefusedAndNothingIsCreated) {
    TempDir dir;
    const std::string source = std::string(VANTRELO_FIXTURES) + "/engine/sample.tar";
    const ProgramResult run =
        RunProgram(VANTRELO_CLI, {"--unallocated", "--all", "--report", (dir / "r.jsonl").string(),
                                  source, (dir / "out").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("--unallocated"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no file system"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_FALSE(std::filesystem::exists(dir / "r.jsonl"));
    // Without --unallocated the same source is searched whole, and its report places no file.
    const ProgramResult whole = RunProgram(
        VANTRELO_CLI,
        {"--all", "--report", (dir / "r.jsonl").string(), source, (dir / "out").string()});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    for (const json& line : ReadJsonLines(ReadText(dir / "r.jsonl"))) {
        if (line["type"] == "search") EXPECT_TRUE(line["file_systems"].is_null());
        if (line["type"] == "hit") EXPECT_TRUE(line["allocation"].is_null());
    }
}

}  // namespace
}  // namespace vantrelo::testing
