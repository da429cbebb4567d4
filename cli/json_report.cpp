#include "cli/json_report.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace vantrelo {
namespace {

using nlohmann::json;

void WriteLine(std::FILE* output, const json& line) {
    // Paths and extensions are bytes: what is not UTF-8 becomes U+FFFD rather than failing.
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), output);
}

}  // namespace

void JsonReport::Begin(const SearchDescription& search) {
    search_ = search;
    json kinds = json::array();
    for (int row : search.rows)
        kinds.push_back(search.kinds[static_cast<std::size_t>(row)].extension);
    WriteLine(output_, {{"type", "search"},
                        {"source", search.source},
                        {"source_size", search.sourceSize},
                        {"catalogue", search.catalogue},
                        {"destination", search.destination},
                        {"kinds", kinds},
                        {"mode", ModeText(search.mode)},
                        {"dry_run", search.dryRun}});
    // Seen at once by whoever follows the report; the hits' lines are written in blocks.
    std::fflush(output_);
}

void JsonReport::OnHit(const HitRecord& hit) {
    json line = {{"type", "hit"},
                 {"kind", hit.extension},
                 {"offset", hit.offset},
                 {"rule", SizeRuleText(hit.sizing.rule)}};
    const ReportKind* kind =
        hit.row >= 0 && static_cast<std::size_t>(hit.row) < search_.kinds.size()
            ? &search_.kinds[static_cast<std::size_t>(hit.row)]
            : nullptr;
    if (kind != nullptr && hit.sizing.rule == SizeRule::SizeField) {
        line["size_field_at"] = kind->sizeOffset;
    }
    if (kind != nullptr && hit.sizing.rule == SizeRule::Structure) {
        line["structure"] = kind->structure;
    }
    line["size"] = hit.sizing.size;
    line["written"] = hit.written;
    if (hit.written) {
        std::string path = PathBytes(hit.outputPath);
        line["name"] = std::filesystem::path(path).filename().string();
        line["path"] = path;
        line["bytes_written"] = hit.bytesWritten;
        line["cut_at_source_end"] = hit.sizing.cutAtSourceEnd;
        line["cut_by_stop"] = hit.cutByStop;
        line["unread_bytes"] = hit.holdsUnreadBytes;
    } else {
        line["reason"] = NoFileReasonText(hit.sizing.reason);
    }
    WriteLine(output_, line);
}

bool JsonReport::End(const SearchResult& result, double elapsedSeconds, std::string& why) {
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
    }
    line["files_written"] = result.filesWritten;
    line["bytes_written"] = result.bytesWritten;
    line["read_errors"] = readErrors;
    line["unread_bytes"] = unread;
    line["elapsed_seconds"] = elapsedSeconds;
    WriteLine(output_, line);
    if (std::fflush(output_) != 0 || std::ferror(output_) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace vantrelo
