#include "cli/dfxml_report.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <algorithm>
#include <optional>
#include <vector>

#include <pugixml.hpp>

#include "cli/xml_text.h"
#include "core/version.h"
#include "probes/jpeg_decode.h"

namespace vantrelo {
namespace {

// The current time in UTC, as its closing Z says. gmtime_r fills a structure of the caller's, so
// no static buffer is shared. The text takes 20 characters with a four-digit year, well within the
// 32.
std::string UtcNow() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// A child element holding text; a text that had to be escaped says so.
pugi::xml_node AddText(pugi::xml_node parent, const char* name, const std::string& text) {
    bool escaped = false;
    pugi::xml_node node = parent.append_child(name);
    // pugixml escapes markup signs such as & and < when it prints, so they need no care here.
    node.text().set(XmlSafeText(text, escaped).c_str());
    // The prefix is declared on the root element by Begin; without that declaration the attribute
    // would not be valid in the namespace.
    if (escaped) node.append_attribute("vantrelo:encoding") = "percent";
    return node;
}

// One element of the document's top level, written at once, so that a program killed
// part-way leaves every file found so far in the file.
void Write(std::FILE* output, const pugi::xml_node& node) {
    pugi::xml_writer_file writer(output);
    // Depth 1 indents the element as a child of the root, which pugixml knows nothing of because
    // Begin printed it as plain text.
    node.print(writer, "  ", pugi::format_indent, pugi::encoding_utf8, 1);
    std::fflush(output);
}

// The same element as text, to be written once the source before it is done.
class TextWriter : public pugi::xml_writer {
  public:
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

std::string Printed(const pugi::xml_node& node) {
    TextWriter writer;
    node.print(writer, "  ", pugi::format_indent, pugi::encoding_utf8, 1);
    return std::move(writer.text);
}

// Where a file's bytes lie in the source: from its byte offset on, len bytes at img_offset.
struct ByteRun {
    std::uint64_t offset;
    std::uint64_t imageOffset;
    std::uint64_t length;
};

// A file with its bytes' place in the source, one run for each of its pieces.
pugi::xml_node AddFileObject(pugi::xml_node parent, const std::string& path,
                             const std::vector<ByteRun>& runs, std::uint64_t bytes,
                             const std::string& sha256, const std::string& error) {
    pugi::xml_node file = parent.append_child("fileobject");
    AddText(file, "filename", path);
    if (!error.empty()) AddText(file, "error", error);
    file.append_child("filesize").text().set(static_cast<unsigned long long>(bytes));
    if (!runs.empty()) {
        pugi::xml_node list = file.append_child("byte_runs");
        for (const ByteRun& piece : runs) {
            pugi::xml_node run = list.append_child("byte_run");
            run.append_attribute("offset") = static_cast<unsigned long long>(piece.offset);
            run.append_attribute("img_offset") = static_cast<unsigned long long>(piece.imageOffset);
            run.append_attribute("len") = static_cast<unsigned long long>(piece.length);
        }
    }
    if (!sha256.empty()) {
        pugi::xml_node sum = file.append_child("hashdigest");
        sum.append_attribute("type") = "sha256";
        sum.text().set(sha256.c_str());
    }
    return file;
}

// Each file system as a volume, as fiwalk lists them: where it starts, its blocks, its kind.
void AddVolumes(pugi::xml_node parent, const DiskLayout& layout) {
    for (const FileSystemInfo& info : layout.FileSystems()) {
        pugi::xml_node volume = parent.append_child("volume");
        volume.append_attribute("offset") = static_cast<unsigned long long>(info.offset);
        volume.append_child("partition_offset")
            .text()
            .set(static_cast<unsigned long long>(info.offset));
        volume.append_child("block_size").text().set(info.blockSize);
        AddText(volume, "ftype_str", info.type);
        volume.append_child("block_count")
            .text()
            .set(static_cast<unsigned long long>(info.length / info.blockSize));
        if (info.freeSpaceKnown) {
            volume.append_child("vantrelo:free_bytes")
                .text()
                .set(static_cast<unsigned long long>(info.freeBytes));
        }
    }
}

// Where the file's first byte lay: allocated or free space, of which file system, and the
// file that owns it.
void AddPlacement(pugi::xml_node file, const DiskLayout& layout, std::uint64_t offset) {
    const Placement placement = layout.PlacementOf(offset);
    file.append_child("vantrelo:allocation").text().set(AllocationText(placement.allocation));
    if (placement.fileSystem >= 0) {
        const auto at = static_cast<std::size_t>(placement.fileSystem);
        file.append_child("vantrelo:file_system_offset")
            .text()
            .set(static_cast<unsigned long long>(layout.FileSystems()[at].offset));
    }
    if (!placement.owner.empty()) AddText(file, "vantrelo:owner", placement.owner);
}

// Whether the file's data decodes, for a kind whose walk decodes it: the decoder's first
// complaint, and the byte of the file it had read to, when it does not.
void AddDecoding(pugi::xml_node file, const DecodeCheck& check) {
    if (check.verdict == DecodeCheck::Verdict::NotChecked) return;
    pugi::xml_node decodes = file.append_child("vantrelo:decodes");
    decodes.text().set(check.verdict == DecodeCheck::Verdict::Clean ? "true" : "false");
    if (check.verdict != DecodeCheck::Verdict::Faulty) return;
    decodes.append_attribute("complaint") = DecodeComplaintText(check).c_str();
    decodes.append_attribute("complaint_at") = static_cast<unsigned long long>(check.complaintAt);
}

}  // namespace

void DfxmlReport::Begin(const SearchDescription& search) {
    std::fprintf(output_,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<dfxml xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\""
                 " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:vantrelo=\"%s\""
                 " version=\"1.1.0\">\n",
                 kDfxmlExtensionNamespace);
    pugi::xml_document head;
    pugi::xml_node metadata = head.append_child("metadata");
    AddText(metadata, "dc:type", search.dryRun ? "Carve Report (dry run)" : "Carve Report");
    pugi::xml_node creator = head.append_child("creator");
    creator.append_attribute("version") = "1.0";
    AddText(creator, "program", "vantrelo-cli");
    AddText(creator, "version", kVersion);
    pugi::xml_node environment = creator.append_child("execution_environment");
    AddText(environment, "command_line", search.commandLine);
    AddText(environment, "start_time", UtcNow());
    pugi::xml_node source = head.append_child("source");
    // Every file the bytes were read from (an E01's segments), the one given first.
    AddText(source, "image_filename", search.source);
    for (std::size_t i = 1; i < search.sourcePieces.size(); ++i) {
        AddText(source, "image_filename", search.sourcePieces[i]);
    }
    source.append_child("image_size")
        .text()
        .set(static_cast<unsigned long long>(search.sourceSize));
    AddText(source, "vantrelo:image_format", search.sourceFormat);
    for (const auto& [key, value] : search.sourceDetails) {
        // The hashes the container stores of the disk are the image's own hashes.
        if (key == "md5" || key == "sha1") {
            pugi::xml_node sum = AddText(source, "hashdigest", value);
            sum.prepend_attribute("type") = key.c_str();
            continue;
        }
        AddText(source, "vantrelo:detail", value).prepend_attribute("name") = key.c_str();
    }
    layout_ = search.layout;
    if (layout_ != nullptr) AddVolumes(head, *layout_);
    for (pugi::xml_node node : head.children()) Write(output_, node);
}

void DfxmlReport::OnHit(const HitRecord& hit, const std::string& sha256) {
    refused_.Count(hit);
    if (!hit.written) return;
    pugi::xml_document file;
    if (hit.inside != nullptr && !hit.inside->empty()) {
        // Its bytes lie in decoded data, not in the image: its place there in their stead.
        AddFileObject(file, PathBytes(hit.outputPath), {}, hit.bytesWritten, sha256, {});
        pugi::xml_node object = file.first_child();
        AddText(object, "vantrelo:place", PlaceText(*hit.inside, hit.offset));
        pugi::xml_node inside = object.append_child("vantrelo:inside");
        for (const InsideStep& step : *hit.inside) {
            pugi::xml_node level = inside.append_child("vantrelo:in");
            level.append_attribute("offset") = static_cast<unsigned long long>(step.offset);
            level.append_attribute("kind") = step.kind.c_str();
            if (!step.member.empty()) AddText(level, "vantrelo:member", step.member);
        }
        pugi::xml_node run = inside.append_child("vantrelo:at");
        run.append_attribute("offset") = static_cast<unsigned long long>(hit.offset);
        if (layout_ != nullptr) AddPlacement(object, *layout_, SourceOffset(hit));
        AddDecoding(object, hit.sizing.decoding);
        // In the source's order, after the file of the source that holds it.
        files_.Add(SourceOffset(hit), Printed(file.first_child()));
        return;
    }
    // The pieces as far as the file holds them (a stop may have cut it in the first).
    const std::uint64_t first = std::min(hit.bytesWritten, hit.sizing.FirstPieceLength());
    std::vector<ByteRun> runs{{0, hit.offset, first}};
    if (hit.bytesWritten > first) {
        runs.push_back({first, hit.offset + hit.sizing.resumeAt, hit.bytesWritten - first});
    }
    pugi::xml_node object =
        AddFileObject(file, PathBytes(hit.outputPath), runs, hit.bytesWritten, sha256, {});
    if (layout_ != nullptr) AddPlacement(object, *layout_, hit.offset);
    AddDecoding(object, hit.sizing.decoding);
    files_.Add(hit.offset, Printed(file.first_child()));
}

void DfxmlReport::OnSourceDoneTo(std::uint64_t offset) {
    bool any = false;
    files_.WriteBefore(offset, [&](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), output_);
        any = true;
    });
    if (any) std::fflush(output_);
}

bool DfxmlReport::End(const SearchEnd& end, std::string& why) {
    OnSourceDoneTo(UINT64_MAX);
    const SearchResult& result = end.result;
    pugi::xml_document tail;
    if (end.partial) {
        std::string error = "left partial: " + result.message;
        if (result.errorNumber != 0)
            error += std::string(" (") + std::strerror(result.errorNumber) + ")";
        const PartialFile& partial = *end.partial;
        std::vector<ByteRun> runs{{0, partial.offset, partial.bytes}};
        if (partial.joinAt > 0 && partial.bytes > partial.joinAt) {
            runs = {{0, partial.offset, partial.joinAt},
                    {partial.joinAt, partial.offset + partial.resumeAt, partial.bytes - partial.joinAt}};
        }
        AddFileObject(tail, partial.path, runs, partial.bytes, partial.sha256, error);
    }
    for (const auto& [which, hits] : refused_.ByKindAndReason()) {
        pugi::xml_node refused = tail.append_child("vantrelo:refused");
        refused.append_attribute("hits") = static_cast<unsigned long long>(hits);
        AddText(refused, "vantrelo:kind", which.first);
        AddText(refused, "vantrelo:reason", NoFileReasonText(which.second));
    }
    pugi::xml_node usage = tail.append_child("rusage");
    AddText(usage, "clocktime", std::to_string(end.elapsedSeconds));
    AddText(usage, "files_written", std::to_string(result.filesWritten));
    pugi::xml_node outcome = tail.append_child("vantrelo:outcome");
    outcome.append_attribute("status") = OutcomeText(result.outcome);
    outcome.append_attribute("files_written") = result.filesWritten;
    outcome.append_attribute("bytes_written") =
        static_cast<unsigned long long>(result.bytesWritten);
    if (result.outcome == SearchOutcome::Failed) {
        AddText(outcome, "vantrelo:message", result.message);
        if (result.errorNumber != 0)
            AddText(outcome, "vantrelo:error", std::strerror(result.errorNumber));
        if (!result.failedPath.empty()) {
            AddText(outcome, "vantrelo:failed_path", PathBytes(result.failedPath.c_str()));
        }
    }
    for (pugi::xml_node node : tail.children()) Write(output_, node);
    std::fputs("</dfxml>\n", output_);
    if (std::fflush(output_) != 0 || std::ferror(output_) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace vantrelo
