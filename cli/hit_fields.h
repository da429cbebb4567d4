// The fields of a hit's line in the JSON report, in their order: every hit line has every
// key, null where it does not apply, so that a line reads as a row of one table. A field
// added to kHitFields is on every line, and in that place.
#pragma once

#include <span>
#include <string>

#include "cli/search_report.h"

namespace vantrelo {

// What a report knows of a hit as it writes its line.
struct HitView {
    const HitRecord& hit;
    const std::string& sha256;  // empty when not taken (a dry run, a hit that wrote nothing)
    const ReportKind* kind;     // null when the row is not known
    bool keepDates = false;     // the search sets each file's time from its date
    // Where a written file's first byte lay, and the file systems that says it of; null when
    // the source holds no file system known here, or for a hit that wrote nothing.
    const Placement* placement = nullptr;
    const DiskLayout* layout = nullptr;
};

struct HitField {
    const char* key;
    // Appends the field's value as JSON text ("null" where it does not apply).
    void (*value)(std::string& line, const HitView& hit);
};

// The hit line's fields after its "type".
std::span<const HitField> HitFields();

// The whole line, without its newline: {"type":"hit", then each field in order}.
void AppendHitLine(std::string& line, const HitView& hit);

// The first levels of a place in decoded data: [{"offset":...,"kind":...,"member":...}, ...],
// member null where the level is no archive's member.
void AppendInsidePath(std::string& line, const InsidePath& path, std::size_t levels);

// A text as a JSON string; bytes that are not UTF-8 become U+FFFD.
void AppendQuoted(std::string& line, const std::string& text);

}  // namespace vantrelo
