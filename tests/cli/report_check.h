// The reports read as their users read them: JSON Lines line by line, the SHA-256 of a
// file from OpenSSL, and DFXML as an XML consumer takes it (xmllint where libxml2-utils is
// installed, every byte UTF-8 of characters XML allows, and pugixml's parse).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#ifndef _WIN32
#include <openssl/evp.h>
#endif
#ifdef VANTRELO_WITH_DFXML
#include <pugixml.hpp>
#endif

#include "core/path_text.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {

// Every line of a JSON Lines text; a line that is no JSON fails the test. With
// nlohmann::ordered_json the keys keep the order the line gives them.
template <typename Json = nlohmann::json>
std::vector<Json> ReadJsonLines(const std::string& text) {
    std::vector<Json> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(Json::parse(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

inline std::string ReadText(const std::filesystem::path& file) {
    Bytes bytes = ReadBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

#ifndef _WIN32
inline std::string Sha256(const Bytes& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}
#endif

#ifdef VANTRELO_WITH_DFXML

inline bool IsXmlText(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    for (std::size_t i = 0; i < text.size();) {
        char32_t point = 0;
        const std::size_t length = DecodeUtf8(bytes + i, &point);
        const bool allowed = point == 0x9 || point == 0xA || point == 0xD ||
                             (point >= 0x20 && point <= 0xD7FF) ||
                             (point >= 0xE000 && point <= 0xFFFD) || point >= 0x10000;
        if (length == 0 || !allowed) return false;
        i += length;
    }
    return true;
}

// Parses file into document; a failure is reported as a test failure.
inline void ParseDfxml(const std::filesystem::path& file, pugi::xml_document& document) {
    const Bytes bytes = ReadBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_TRUE(IsXmlText(text)) << "not UTF-8 of XML characters: " << text;
    if (std::filesystem::exists("/usr/bin/xmllint")) {
        ProgramResult lint = RunProgram("/usr/bin/xmllint", {"--noout", file.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.err;
    }
    pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    ASSERT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
    ASSERT_TRUE(document.child("dfxml"));
}

// A text of the document as the bytes it stands for: percent-escaped texts are marked.
inline std::string DfxmlText(const pugi::xml_node& node) {
    std::string text = node.child_value();
    if (std::string(node.attribute("vantrelo:encoding").value()) != "percent") return text;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The files a DFXML lists: path, with its size and SHA-256.
struct ListedFile {
    std::uint64_t size = 0;
    std::string sha256;
    std::string error;
    // The byte run's offset in the source and length; -1 when the file has none.
    long long runOffset = -1;
    long long runLength = -1;
};

inline std::map<std::string, ListedFile> DfxmlFiles(const pugi::xml_document& document) {
    std::map<std::string, ListedFile> files;
    for (pugi::xml_node file : document.child("dfxml").children("fileobject")) {
        ListedFile listed;
        listed.size = file.child("filesize").text().as_ullong();
        listed.sha256 = file.child_value("hashdigest");
        listed.error = file.child_value("error");
        pugi::xml_node run = file.child("byte_runs").child("byte_run");
        if (run) {
            listed.runOffset = run.attribute("img_offset").as_llong();
            listed.runLength = run.attribute("len").as_llong();
        }
        files[DfxmlText(file.child("filename"))] = listed;
    }
    return files;
}

#endif

}  // namespace vantrelo::testing
