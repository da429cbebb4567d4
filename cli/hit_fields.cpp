#include "cli/hit_fields.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "facts/file_facts.h"
#include "probes/jpeg_decode.h"

namespace vantrelo {
namespace {

template <typename Number>
void AppendNumber(std::string& line, Number value) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    line.append(digits, end);
}

void AppendFlag(std::string& line, bool value) {
    line += value ? "true" : "false";
}

void AppendNull(std::string& line) {
    line += "null";
}

bool Inside(const HitView& view) {
    return view.hit.inside != nullptr && !view.hit.inside->empty();
}

bool InTwoPieces(const HitView& view) {
    return view.hit.sizing.joinAt > 0;
}

// What the written file says of itself; null for a hit that gave none, or when not read.
const FileFacts* FactsOf(const HitView& view) {
    return view.hit.written ? view.hit.facts : nullptr;
}

// A length in seconds, to the millisecond.
void AppendSeconds(std::string& line, double seconds) {
    char digits[32];
    auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 3);
    line.append(digits, end);
}

// A hit's fields, each a function of what is known of it. Those of a written file are
// null for a hit that gave none, and its reason null for a file.
const HitField kFields[] = {
    {"kind", [](std::string& line, const HitView& v) { AppendQuoted(line, v.hit.extension); }},
    {"offset", [](std::string& line, const HitView& v) { AppendNumber(line, v.hit.offset); }},
    // In decoded data (--decompress): the levels that hold it, and the same as one text.
    {"inside",
     [](std::string& line, const HitView& v) {
         if (!Inside(v)) return AppendNull(line);
         AppendInsidePath(line, *v.hit.inside, v.hit.inside->size());
     }},
    {"place",
     [](std::string& line, const HitView& v) {
         if (!Inside(v)) return AppendNull(line);
         AppendQuoted(line, PlaceText(*v.hit.inside, v.hit.offset));
     }},
    {"rule",
     [](std::string& line, const HitView& v) {
         line += '"';
         line += SizeRuleText(v.hit.sizing.rule);
         line += '"';
     }},
    {"size_field_at",
     [](std::string& line, const HitView& v) {
         if (v.kind == nullptr || v.hit.sizing.rule != SizeRule::SizeField) return AppendNull(line);
         AppendNumber(line, v.kind->sizeOffset);
     }},
    {"structure",
     [](std::string& line, const HitView& v) {
         if (v.kind == nullptr || v.hit.sizing.rule != SizeRule::Structure) return AppendNull(line);
         AppendQuoted(line, v.kind->structure);
     }},
    {"structure_rule",
     [](std::string& line, const HitView& v) {
         if (v.hit.sizing.rule != SizeRule::Structure || v.hit.sizing.structureNote == nullptr) {
             return AppendNull(line);
         }
         AppendQuoted(line, v.hit.sizing.structureNote);
     }},
    {"size", [](std::string& line, const HitView& v) { AppendNumber(line, v.hit.sizing.size); }},
    // A file in two pieces: where each lies in the source, and how many bytes it gives.
    {"pieces",
     [](std::string& line, const HitView& v) {
         if (!InTwoPieces(v)) return AppendNull(line);
         line += "[{\"offset\":";
         AppendNumber(line, v.hit.offset);
         line += ",\"length\":";
         AppendNumber(line, v.hit.sizing.FirstPieceLength());
         line += "},{\"offset\":";
         AppendNumber(line, v.hit.offset + v.hit.sizing.resumeAt);
         line += ",\"length\":";
         AppendNumber(line, v.hit.sizing.SecondPieceLength());
         line += "}]";
     }},
    {"joins_held",
     [](std::string& line, const HitView& v) {
         if (!InTwoPieces(v)) return AppendNull(line);
         AppendNumber(line, v.hit.sizing.joinsHeld > 0 ? v.hit.sizing.joinsHeld : 1);
     }},
    // Whether the file's data decodes, for a kind whose walk decodes it (JPEG); when not, the
    // decoder's first complaint and the byte of the file it had read to.
    {"decodes",
     [](std::string& line, const HitView& v) {
         const DecodeCheck& check = v.hit.sizing.decoding;
         if (check.verdict == DecodeCheck::Verdict::NotChecked) return AppendNull(line);
         AppendFlag(line, check.verdict == DecodeCheck::Verdict::Clean);
     }},
    {"decoder_complaint",
     [](std::string& line, const HitView& v) {
         if (v.hit.sizing.decoding.verdict != DecodeCheck::Verdict::Faulty) return AppendNull(line);
         AppendQuoted(line, DecodeComplaintText(v.hit.sizing.decoding));
     }},
    {"complaint_at",
     [](std::string& line, const HitView& v) {
         if (v.hit.sizing.decoding.verdict != DecodeCheck::Verdict::Faulty) return AppendNull(line);
         AppendNumber(line, v.hit.sizing.decoding.complaintAt);
     }},
    {"written", [](std::string& line, const HitView& v) { AppendFlag(line, v.hit.written); }},
    {"reason",
     [](std::string& line, const HitView& v) {
         if (v.hit.written) return AppendNull(line);
         line += '"';
         line += NoFileReasonText(v.hit.sizing.reason);
         line += '"';
     }},
    {"name",
     [](std::string& line, const HitView& v) {
         if (!v.hit.written) return AppendNull(line);
         AppendQuoted(line, FileNameOf(PathBytes(v.hit.outputPath)));
     }},
    {"path",
     [](std::string& line, const HitView& v) {
         if (!v.hit.written) return AppendNull(line);
         AppendQuoted(line, PathBytes(v.hit.outputPath));
     }},
    {"bytes_written",
     [](std::string& line, const HitView& v) {
         if (!v.hit.written) return AppendNull(line);
         AppendNumber(line, v.hit.bytesWritten);
     }},
    {"sha256",
     [](std::string& line, const HitView& v) {
         if (!v.hit.written || v.sha256.empty()) return AppendNull(line);
         line += '"';
         line += v.sha256;
         line += '"';
     }},
    {"cut_at_source_end",
     [](std::string& line, const HitView& v) {
         if (!v.hit.written) return AppendNull(line);
         AppendFlag(line, v.hit.sizing.cutAtSourceEnd);
     }},
    {"cut_by_stop",
     [](std::string& line, const HitView& v) {
         if (!v.hit.written) return AppendNull(line);
         AppendFlag(line, v.hit.cutByStop);
     }},
    {"unread_bytes",
     [](std::string& line, const HitView& v) {
         if (!v.hit.written) return AppendNull(line);
         AppendFlag(line, v.hit.holdsUnreadBytes);
     }},
    // Where the file's first byte lay on a disk of file systems known here: allocated or free
    // space, of which file system, and the file that owns it.
    {"allocation",
     [](std::string& line, const HitView& v) {
         if (v.placement == nullptr) return AppendNull(line);
         line += '"';
         line += AllocationText(v.placement->allocation);
         line += '"';
     }},
    {"file_system_offset",
     [](std::string& line, const HitView& v) {
         if (v.placement == nullptr || v.layout == nullptr || v.placement->fileSystem < 0) {
             return AppendNull(line);
         }
         AppendNumber(line,
                      v.layout->FileSystems()[static_cast<std::size_t>(v.placement->fileSystem)].offset);
     }},
    {"owner",
     [](std::string& line, const HitView& v) {
         if (v.placement == nullptr || v.placement->owner.empty()) return AppendNull(line);
         AppendQuoted(line, v.placement->owner);
     }},
    // What the file is and says of itself: the format its walker found (else its kind's),
    // the picture size, the length, its own name and its date where it stores them.
    {"format",
     [](std::string& line, const HitView& v) {
         if (!v.hit.written) return AppendNull(line);
         AppendQuoted(line,
                      v.hit.sizing.detected != nullptr ? v.hit.sizing.detected : v.hit.extension);
     }},
    {"width",
     [](std::string& line, const HitView& v) {
         const FileFacts* facts = FactsOf(v);
         if (facts == nullptr || facts->width == 0) return AppendNull(line);
         AppendNumber(line, facts->width);
     }},
    {"height",
     [](std::string& line, const HitView& v) {
         const FileFacts* facts = FactsOf(v);
         if (facts == nullptr || facts->height == 0) return AppendNull(line);
         AppendNumber(line, facts->height);
     }},
    {"duration_seconds",
     [](std::string& line, const HitView& v) {
         const FileFacts* facts = FactsOf(v);
         if (facts == nullptr || facts->durationSeconds < 0) return AppendNull(line);
         AppendSeconds(line, facts->durationSeconds);
     }},
    {"own_name",
     [](std::string& line, const HitView& v) {
         const FileFacts* facts = FactsOf(v);
         if (facts == nullptr || facts->ownName.empty()) return AppendNull(line);
         AppendQuoted(line, facts->ownName);
     }},
    {"date",
     [](std::string& line, const HitView& v) {
         const FileFacts* facts = FactsOf(v);
         if (facts == nullptr || !facts->date.Known()) return AppendNull(line);
         AppendQuoted(line, DateText(facts->date));
     }},
    {"date_from",
     [](std::string& line, const HitView& v) {
         const FileFacts* facts = FactsOf(v);
         if (facts == nullptr || !facts->date.Known() || facts->dateFrom == nullptr) {
             return AppendNull(line);
         }
         AppendQuoted(line, facts->dateFrom);
     }},
    // With --keep-dates: whether the file's time was set from its date.
    {"date_kept",
     [](std::string& line, const HitView& v) {
         const FileFacts* facts = FactsOf(v);
         if (!v.keepDates || facts == nullptr || !facts->date.Known()) {
             return AppendNull(line);
         }
         AppendFlag(line, v.hit.dateKept);
     }},
};

}  // namespace

void AppendInsidePath(std::string& line, const InsidePath& path, std::size_t levels) {
    line += '[';
    for (std::size_t k = 0; k < levels; ++k) {
        if (k > 0) line += ',';
        line += "{\"offset\":";
        AppendNumber(line, path[k].offset);
        line += ",\"kind\":";
        AppendQuoted(line, path[k].kind);
        line += ",\"member\":";
        if (path[k].member.empty()) {
            AppendNull(line);
        } else {
            AppendQuoted(line, path[k].member);
        }
        line += '}';
    }
    line += ']';
}

std::span<const HitField> HitFields() {
    return kFields;
}

// Put together by hand, with the library only quoting the texts: building a json object
// per hit cost some 2 microseconds a line, a tenth of a search that writes many small files.
void AppendHitLine(std::string& line, const HitView& hit) {
    line += "{\"type\":\"hit\"";
    for (const HitField& field : kFields) {
        line += ",\"";
        line += field.key;
        line += "\":";
        field.value(line, hit);
    }
    line += '}';
}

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
    line += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vantrelo
