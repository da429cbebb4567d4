#include "cli/json_report.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <nlohmann/json.hpp>

namespace vantrelo {
namespace {

using nlohmann::json;

void WriteLine(std::FILE* output, const json& line) {
    // Paths and extensions are bytes: what is not UTF-8 becomes U+FFFD rather than failing.
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), output);
    std::fflush(output);
}

template <typename Number>
void AppendNumber(std::string& line, const char* key, Number value) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    line += key;
    line.append(digits, end);
}

void AppendFlag(std::string& line, const char* key, bool value) {
    line += key;
    line += value ? "true" : "false";
}

// A text as a JSON string; bytes that are not UTF-8 become U+FFFD.
void AppendQuoted(std::string& line, const std::string& text) {
    bool plain = true;
    for (char byte : text) {
        auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain) {
        line += '"';
        line += text;
        line += '"';
        return;
    }
    line += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

void JsonReport::Begin(const SearchDescription& search) {
    search_ = search;
    json kinds = json::array();
    for (int row : search.rows)
        kinds.push_back(search.kinds[static_cast<std::size_t>(row)].extension);
    json line = {{"type", "search"},
                 {"source", search.source},
                 {"source_size", search.sourceSize},
                 {"source_format", search.sourceFormat},
                 {"source_pieces", search.sourcePieces},
                 {"catalogue", search.catalogue},
                 {"destination", search.destination},
                 {"kinds", kinds},
                 {"mode", ModeText(search.mode)},
                 {"dry_run", search.dryRun}};
    if (!search.sourceDetails.empty()) {
        json details = json::object();
        for (const auto& [key, value] : search.sourceDetails) details[key] = value;
        line["source_details"] = details;
    }
    if (search.rangeOffset) line["range_offset"] = *search.rangeOffset;
    if (search.rangeLength) line["range_length"] = *search.rangeLength;
    WriteLine(output_, line);
}

// A hit's line is put together by hand, with the library only quoting the texts: building a
// json object per hit cost some 2 microseconds a line, a tenth of a search that writes many
// small files. The keys come in the order the README gives.
void JsonReport::OnHit(const HitRecord& hit, const std::string& sha256) {
    std::string& line = line_;
    line.assign("{\"type\":\"hit\",\"kind\":");
    AppendQuoted(line, hit.extension);
    AppendNumber(line, ",\"offset\":", hit.offset);
    line += ",\"rule\":\"";
    line += SizeRuleText(hit.sizing.rule);
    line += '"';
    const ReportKind* kind =
        hit.row >= 0 && static_cast<std::size_t>(hit.row) < search_.kinds.size()
            ? &search_.kinds[static_cast<std::size_t>(hit.row)]
            : nullptr;
    if (kind != nullptr && hit.sizing.rule == SizeRule::SizeField) {
        AppendNumber(line, ",\"size_field_at\":", kind->sizeOffset);
    }
    if (kind != nullptr && hit.sizing.rule == SizeRule::Structure) {
        line += ",\"structure\":";
        AppendQuoted(line, kind->structure);
        if (hit.sizing.structureNote != nullptr) {
            line += ",\"structure_rule\":";
            AppendQuoted(line, hit.sizing.structureNote);
        }
    }
    AppendNumber(line, ",\"size\":", hit.sizing.size);
    if (hit.sizing.joinAt > 0) {
        // A file in two pieces: where each lies in the source, and how many bytes it gives.
        AppendNumber(line, ",\"pieces\":[{\"offset\":", hit.offset);
        AppendNumber(line, ",\"length\":", hit.sizing.FirstPieceLength());
        AppendNumber(line, "},{\"offset\":", hit.offset + hit.sizing.resumeAt);
        AppendNumber(line, ",\"length\":", hit.sizing.SecondPieceLength());
        line += "}]";
        if (hit.sizing.joinsHeld > 1) AppendNumber(line, ",\"joins_held\":", hit.sizing.joinsHeld);
    }
    if (hit.written) {
        std::string path = PathBytes(hit.outputPath);
        line += ",\"written\":true,\"name\":";
        AppendQuoted(line, FileNameOf(path));
        line += ",\"path\":";
        AppendQuoted(line, path);
        AppendNumber(line, ",\"bytes_written\":", hit.bytesWritten);
        if (!sha256.empty()) {
            line += ",\"sha256\":\"";
            line += sha256;
            line += '"';
        }
        AppendFlag(line, ",\"cut_at_source_end\":", hit.sizing.cutAtSourceEnd);
        AppendFlag(line, ",\"cut_by_stop\":", hit.cutByStop);
        AppendFlag(line, ",\"unread_bytes\":", hit.holdsUnreadBytes);
    } else {
        line += ",\"written\":false,\"reason\":\"";
        line += NoFileReasonText(hit.sizing.reason);
        line += '"';
    }
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), output_);
    std::fflush(output_);
}

bool JsonReport::End(const SearchEnd& end, std::string& why) {
    const SearchResult& result = end.result;
    json readErrors = json::array();
    std::uint64_t unread = 0;
    for (const ByteRange& range : result.readErrors) {
        readErrors.push_back({{"offset", range.offset}, {"length", range.length}});
        unread += range.length;
    }
    json line = {{"type", "outcome"}, {"outcome", OutcomeText(result.outcome)}};
    if (result.outcome == SearchOutcome::Failed) {
        line["message"] = result.message;
        if (result.errorNumber != 0) line["error"] = std::strerror(result.errorNumber);
        if (!result.failedPath.empty()) line["failed_path"] = PathBytes(result.failedPath.c_str());
        if (end.partial) {
            json partial = {{"path", end.partial->path},
                            {"offset", end.partial->offset},
                            {"bytes", end.partial->bytes}};
            if (!end.partial->sha256.empty()) partial["sha256"] = end.partial->sha256;
            const PartialFile& left = *end.partial;
            if (left.joinAt > 0 && left.bytes > left.joinAt) {
                partial["pieces"] = json::array(
                    {{{"offset", left.offset}, {"length", left.joinAt}},
                     {{"offset", left.offset + left.resumeAt}, {"length", left.bytes - left.joinAt}}});
            }
            line["partial_file"] = partial;
        }
    }
    line["files_written"] = result.filesWritten;
    line["bytes_written"] = result.bytesWritten;
    line["read_errors"] = readErrors;
    line["unread_bytes"] = unread;
    line["elapsed_seconds"] = end.elapsedSeconds;
    WriteLine(output_, line);
    if (std::fflush(output_) != 0 || std::ferror(output_) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace vantrelo
