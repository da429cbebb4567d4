// What the command line says on stderr beside the engine's own messages: the line after a
// failure with the path and the operating system's reason, the warning of unread bytes,
// and the warnings of catalogue sections the list could not hold and of values not read as
// written.
#pragma once

#include <string>
#include <vector>

#include "catalogue/load_format_definitions.h"
#include "core/read_errors.h"
#include "engine/search_request.h"

namespace vantrelo {

// The line after the engine's own message: what failed, on which file, and why.
void ExplainFailure(const SearchResult& result, const std::string& source,
                    const std::string& catalogue);

// "... bytes 4096 to 4607, ..." for the final warning; the report has them all.
void WarnOfReadErrors(const std::vector<ByteRange>& ranges, bool reportAsked);

// When the catalogue had more sections than the list holds: how many were kept and the
// first left out.
void WarnOfCatalogueOverflow(const CatalogueOverflow& overflow, const std::string& catalogue);

// A line for each catalogue value not read as written (LastCatalogueNotes).
void WarnOfCatalogueNotes(const std::vector<std::string>& notes, const std::string& catalogue);

}  // namespace vantrelo

namespace vantrelo {

// With --decompress, when files decoded past their cap: how many, and that what lies past it
// was not searched.
void WarnOfStreamsCut(int streams, bool reportAsked);

}  // namespace vantrelo
