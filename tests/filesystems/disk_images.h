// The disk images of make_disk_images.sh, made once for a test program by the real tools,
// with the files each holds, kept or deleted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {

struct DiskFile {
    bool kept = false;
    std::string image;  // mbr.img, gpt.img, fat32.img
    std::string path;   // its path in its file system: "/photos/baseline.jpg"
    Bytes bytes;
};

// Where needle first lies in haystack, or npos.
inline std::size_t Find(const Bytes& haystack, const Bytes& needle) {
    const auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    return at == haystack.end() ? std::string::npos
                                : static_cast<std::size_t>(at - haystack.begin());
}

class DiskImagesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        made_ = std::make_unique<TempDir>();
        making_ = RunProgram("/bin/bash", {std::string(VANTRELO_DISK_IMAGE_SCRIPT),
                                           VANTRELO_FIXTURES, made_->path().string()});
        files_.clear();
        std::ifstream manifest(made_->path() / "disks.manifest");
        std::string state, image, path, fixture;
        while (manifest >> state >> image >> path >> fixture) {
            files_.push_back({state == "kept", image, path, ReadBytes(fixture)});
        }
    }
    static void TearDownTestSuite() { made_.reset(); }

    void SetUp() override {
        // 77: a tool is missing (the script names it).
        if (making_.exitCode == 77) GTEST_SKIP() << making_.err;
        ASSERT_EQ(making_.exitCode, 0) << making_.err;
        ASSERT_FALSE(files_.empty());
    }

    static std::filesystem::path Image(const std::string& name) { return made_->path() / name; }
    static std::vector<DiskFile> FilesOf(const std::string& image, bool kept) {
        std::vector<DiskFile> chosen;
        for (const DiskFile& file : files_) {
            if (file.image == image && file.kept == kept) chosen.push_back(file);
        }
        return chosen;
    }

    TempDir dir;

  private:
    static inline std::unique_ptr<TempDir> made_;
    static inline ProgramResult making_;
    static inline std::vector<DiskFile> files_;
};

}  // namespace vantrelo::testing
