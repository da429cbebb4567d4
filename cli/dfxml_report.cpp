#include "cli/dfxml_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <openssl/evp.h>
#include <pugixml.hpp>

#include "core/version.h"

namespace vantrelo {
namespace {

std::string Hex(const unsigned char* digest, unsigned int length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0F];
    }
    return text;
}

std::string UtcNow() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(text.c_str());
}

}  // namespace

struct DfxmlReport::State {
    std::FILE* output = nullptr;
    pugi::xml_document document;
    pugi::xml_node root;
    EVP_MD_CTX* hash = nullptr;
    bool hashing = false;
};

DfxmlReport::DfxmlReport(std::FILE* output) : state_(std::make_unique<State>()) {
    state_->output = output;
    state_->hash = EVP_MD_CTX_new();
}

DfxmlReport::~DfxmlReport() {
    EVP_MD_CTX_free(state_->hash);
}

void DfxmlReport::Begin(const SearchDescription& search) {
    pugi::xml_node declaration = state_->document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = state_->document.append_child("dfxml");
    root.append_attribute("xmlns") =
        "http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML";
    root.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
    root.append_attribute("version") = "1.1.0";
    pugi::xml_node metadata = root.append_child("metadata");
    AddText(metadata, "dc:type", search.dryRun ? "Carve Report (dry run)" : "Carve Report");
    pugi::xml_node creator = root.append_child("creator");
    creator.append_attribute("version") = "1.0";
    AddText(creator, "program", "vantrelo-cli");
    AddText(creator, "version", kVersion);
    pugi::xml_node environment = creator.append_child("execution_environment");
    AddText(environment, "command_line", search.commandLine);
    AddText(environment, "start_time", UtcNow());
    pugi::xml_node source = root.append_child("source");
    AddText(source, "image_filename", search.source);
    AddText(source, "image_size", std::to_string(search.sourceSize));
    state_->root = root;
}

void DfxmlReport::OnBytes(const std::uint8_t* data, std::size_t count) {
    if (!state_->hashing) {
        EVP_DigestInit_ex(state_->hash, EVP_sha256(), nullptr);
        state_->hashing = true;
    }
    EVP_DigestUpdate(state_->hash, data, count);
}

void DfxmlReport::OnHit(const HitRecord& hit) {
    bool hashed = state_->hashing;
    state_->hashing = false;
    if (!hit.written) return;
    pugi::xml_node file = state_->root.append_child("fileobject");
    AddText(file, "filename", PathBytes(hit.outputPath));
    AddText(file, "filesize", std::to_string(hit.bytesWritten));
    pugi::xml_node run = file.append_child("byte_runs").append_child("byte_run");
    run.append_attribute("offset") = 0;
    run.append_attribute("img_offset") = static_cast<unsigned long long>(hit.offset);
    run.append_attribute("len") = static_cast<unsigned long long>(hit.bytesWritten);
    if (hashed) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(state_->hash, digest, &length);
        pugi::xml_node sum = file.append_child("hashdigest");
        sum.append_attribute("type") = "sha256";
        sum.text().set(Hex(digest, length).c_str());
    }
}

bool DfxmlReport::End(const SearchResult& result, double elapsedSeconds, std::string& why) {
    pugi::xml_node usage = state_->root.append_child("rusage");
    AddText(usage, "clocktime", std::to_string(elapsedSeconds));
    AddText(usage, "files_written", std::to_string(result.filesWritten));
    pugi::xml_writer_file writer(state_->output);
    state_->document.save(writer, "  ");
    if (std::fflush(state_->output) != 0 || std::ferror(state_->output) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

std::string Sha256Hex(const std::uint8_t* data, std::size_t count) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, count, digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, length);
}

}  // namespace vantrelo
