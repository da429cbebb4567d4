#include "cli/json_report.h"

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "cli/hit_fields.h"

namespace vantrelo {
namespace {

// Keys in the order they are set, "type" first.
using Line = nlohmann::ordered_json;

void WriteText(std::FILE* output, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), output);
    std::fputc('\n', output);
}

void WriteLine(std::FILE* output, const Line& line) {
    // Paths and extensions are bytes: what is not UTF-8 becomes U+FFFD rather than failing.
    WriteText(output, line.dump(-1, ' ', false, Line::error_handler_t::replace));
    std::fflush(output);
}

template <typename Value>
Line OrNull(const std::optional<Value>& value) {
    return value ? Line(*value) : Line(nullptr);
}

Line RangesOf(const std::vector<ByteRange>& ranges) {
    Line list = Line::array();
    for (const ByteRange& range : ranges) {
        list.push_back({{"offset", range.offset}, {"length", range.length}});
    }
    return list;
}

Line PartialFileOf(const std::optional<PartialFile>& partial) {
    if (!partial) return nullptr;
    Line file = {{"path", partial->path},
                 {"offset", partial->offset},
                 {"bytes", partial->bytes},
                 {"sha256", partial->sha256.empty() ? Line(nullptr) : Line(partial->sha256)},
                 {"pieces", nullptr}};
    if (partial->joinAt > 0 && partial->bytes > partial->joinAt) {
        file["pieces"] = Line::array({{{"offset", partial->offset}, {"length", partial->joinAt}},
                                      {{"offset", partial->offset + partial->resumeAt},
                                       {"length", partial->bytes - partial->joinAt}}});
    }
    return file;
}

// The source's file systems, each with where it lies, its kind and its free space; null
// when it holds none known here.
Line FileSystemsOf(const DiskLayout* layout) {
    if (layout == nullptr) return nullptr;
    Line systems = Line::array();
    for (const FileSystemInfo& info : layout->FileSystems()) {
        systems.push_back(
            {{"offset", info.offset},
             {"length", info.length},
             {"type", info.type},
             {"block_size", info.blockSize},
             {"partition", info.partition.empty() ? Line(nullptr) : Line(info.partition)},
             {"free_bytes", info.freeSpaceKnown ? Line(info.freeBytes) : Line(nullptr)}});
    }
    return systems;
}

}  // namespace

void JsonReport::Begin(const SearchDescription& search) {
    search_ = search;
    Line kinds = Line::array();
    Line names = Line::array();
    for (int row : search.rows) {
        kinds.push_back(search.kinds[static_cast<std::size_t>(row)].extension);
        names.push_back(search.kinds[static_cast<std::size_t>(row)].names);
    }
    // What a container says of itself, in the order it says it; null for a file as it is.
    Line details = Line(nullptr);
    if (!search.sourceDetails.empty()) {
        details = Line::object();
        for (const auto& [key, value] : search.sourceDetails) details[key] = value;
    }
    WriteLine(output_, {{"type", "search"},
                        {"source", search.source},
                        {"source_size", search.sourceSize},
                        {"source_format", search.sourceFormat},
                        {"source_pieces", search.sourcePieces},
                        {"source_details", details},
                        {"catalogue", search.catalogue},
                        {"destination", search.destination},
                        {"kinds", kinds},
                        {"mode", ModeText(search.mode)},
                        {"dry_run", search.dryRun},
                        {"refused_listed", listRefused_},
                        {"range_offset", OrNull(search.rangeOffset)},
                        {"range_length", OrNull(search.rangeLength)},
                        {"decompress", search.decompress
                                           ? Line{{"depth", search.decompressDepth},
                                                  {"limit", search.decompressLimit},
                                                  {"ratio", search.decompressRatio}}
                                           : Line(nullptr)},
                        {"unallocated", search.unallocated},
                        {"file_systems", FileSystemsOf(search.layout)},
                        {"names", names},
                        {"by_kind", search.byKind},
                        {"min_size", OrNull(search.minSize)},
                        {"max_size", OrNull(search.maxSize)},
                        {"keep_dates", search.keepDates}});
}

void JsonReport::OnHit(const HitRecord& hit, const std::string& sha256) {
    refused_.Count(hit);
    if (!hit.written && !listRefused_) return;
    const ReportKind* kind =
        hit.row >= 0 && static_cast<std::size_t>(hit.row) < search_.kinds.size()
            ? &search_.kinds[static_cast<std::size_t>(hit.row)]
            : nullptr;
    // Where a written file's first byte lay, when the source holds a file system known here
    // (for a file in decoded data, that of the file of the source that holds it).
    Placement placement;
    const bool placed = search_.layout != nullptr && hit.written;
    if (placed) placement = search_.layout->PlacementOf(SourceOffset(hit));
    std::string line;
    AppendHitLine(line, HitView{hit, sha256, kind, search_.keepDates && !search_.dryRun,
                                placed ? &placement : nullptr, search_.layout});
    lines_.Add(SourceOffset(hit), std::move(line));
}

void JsonReport::OnSourceDoneTo(std::uint64_t offset) {
    bool any = false;
    lines_.WriteBefore(offset, [&](const std::string& line) {
        WriteText(output_, line);
        any = true;
    });
    if (any) std::fflush(output_);
}

// A file decoded to be searched inside: where it lies, its bytes and what they decoded to,
// just before the hits found in it.
void JsonReport::OnDecoded(const DecodedRecord& decoded) {
    if (decoded.path == nullptr || decoded.path->empty()) return;
    const InsidePath& path = *decoded.path;
    const InsideStep& own = path.back();
    std::string line("{\"type\":\"decoded\",\"kind\":");
    AppendQuoted(line, own.kind);
    line += ",\"offset\":" + std::to_string(own.offset) + ",\"inside\":";
    if (path.size() > 1) {
        AppendInsidePath(line, path, path.size() - 1);
    } else {
        line += "null";
    }
    line += ",\"member\":";
    if (own.member.empty()) {
        line += "null";
    } else {
        AppendQuoted(line, own.member);
    }
    line += ",\"compressed_bytes\":" + std::to_string(decoded.compressedBytes) +
            ",\"decoded_bytes\":" + std::to_string(decoded.decodedBytes) + ",\"cap\":" +
            (decoded.cap > 0 ? std::to_string(decoded.cap) : std::string("null")) +
            ",\"decoding\":";
    AppendQuoted(line, DecodeEndText(decoded.end));
    line += std::string(",\"cut_at_cap\":") + (decoded.end == DecodeEnd::Cap ? "true" : "false") +
            "}";
    lines_.Add(path.front().offset, std::move(line));
}

bool JsonReport::End(const SearchEnd& end, std::string& why) {
    OnSourceDoneTo(UINT64_MAX);
    for (const auto& [which, hits] : refused_.ByKindAndReason()) {
        WriteLine(output_, {{"type", "refused"},
                            {"kind", which.first},
                            {"reason", NoFileReasonText(which.second)},
                            {"hits", hits}});
    }
    const SearchResult& result = end.result;
    const bool failed = result.outcome == SearchOutcome::Failed;
    std::uint64_t unread = 0;
    for (const ByteRange& range : result.readErrors) unread += range.length;
    const auto failedOnly = [failed](const std::string& text) {
        return failed && !text.empty() ? Line(text) : Line(nullptr);
    };
    WriteLine(
        output_,
        {{"type", "outcome"},
         {"outcome", OutcomeText(result.outcome)},
         {"message", failedOnly(result.message)},
         {"error", failedOnly(result.errorNumber != 0 ? std::strerror(result.errorNumber) : "")},
         {"failed_path", failedOnly(PathBytes(result.failedPath.c_str()))},
         {"partial_file", failed ? PartialFileOf(end.partial) : Line(nullptr)},
         {"files_written", result.filesWritten},
         {"bytes_written", result.bytesWritten},
         {"read_errors", RangesOf(result.readErrors)},
         {"unread_bytes", unread},
         {"streams_cut_at_cap", search_.decompress ? Line(result.streamsCut) : Line(nullptr)},
         {"elapsed_seconds", end.elapsedSeconds}});
    if (std::fflush(output_) != 0 || std::ferror(output_) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace vantrelo
