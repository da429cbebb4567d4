// Runs whole searches the way a front end does: a catalogue, a source, a destination.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/load_format_definitions.h"
#include "core/globals.h"
#include "core/path_text.h"
#include "support/native_path.h"
#include "support/per_kind_search.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {

// One catalogue section. signature: ten or fewer hex bytes or "--", blank-separated;
// missing bytes are written as "--".
inline std::string Section(const std::string& extension, const std::string& type,
                           const std::string& signature, const std::string& sizeoffset) {
    std::vector<std::string> bytes;
    std::size_t start = 0;
    while (start < signature.size()) {
        std::size_t end = signature.find(' ', start);
        if (end == std::string::npos) end = signature.size();
        if (end > start) bytes.push_back(signature.substr(start, end - start));
        start = end + 1;
    }
    while (bytes.size() < 10) bytes.push_back("--");
    std::string text = "[" + extension + "]\ntype=" + type + "\nname=" + extension + " files\n";
    for (std::size_t k = 0; k < 10; ++k) {
        text += "header_" + std::to_string(k) + "=" + bytes[k] + "\n";
    }
    return text + "sizeoffset=" + sizeoffset + "\n\n";
}

// count random bytes, the same for the same seed on every run.
inline Bytes Junk(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_stopRequested = 0;
        g_filesFound = 0;
        destination = dir / "out";
        std::filesystem::create_directory(destination);
        source = dir / "source.bin";
    }

    void LoadShippedCatalogue() {
        std::ifstream in(VANTRELO_SHIPPED_CATALOGUE, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        LoadCatalogue(text.str());
    }

    void LoadCatalogue(const std::string& text) {
        WriteText(dir / "catalogue.ini", text);
        host.rows.clear();
        LoadFormatDefinitions(host, PathText(dir / "catalogue.ini").c_str());
        ASSERT_TRUE(host.endedWith.empty());
    }

    // Runs a search over the selected rows as Start does, and returns its result.
    int Run() {
        EXPECT_TRUE(StorePathUnits(source, g_sourcePath));
        EXPECT_TRUE(StorePathUnits(destination, g_destinationPath));
        g_stopRequested = 0;
        g_filesFound = 0;
        int result = ScanSelectedFormats(host, g_sourcePath, g_destinationPath);
        g_stopRequested = 0;
        return result;
    }

    std::vector<std::string> Outputs() const { return ListNames(destination); }
    Bytes Output(const std::string& name) const { return ReadBytes(destination / name); }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const ShownMessage& m : host.messages) texts.push_back(m.text);
        return texts;
    }

    TempDir dir;
    RecordingHost host;
    std::filesystem::path source;
    std::filesystem::path destination;
};

// A source of length bytes of filler with the given pieces laid at their offsets.
inline Bytes Lay(std::size_t length, std::initializer_list<std::pair<std::size_t, Bytes>> pieces,
                 std::uint8_t filler = 0x11) {
    Bytes bytes(length, filler);
    for (const auto& [offset, piece] : pieces) {
        // What passes the end is cut off: a piece may be laid to run past the source.
        for (std::size_t k = 0; k < piece.size() && offset + k < length; ++k) {
            bytes[offset + k] = piece[k];
        }
    }
    return bytes;
}

inline Bytes LittleEndian32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace vantrelo::testing
