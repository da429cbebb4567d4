// A report of a search for a file: told what the search is before it starts, every hit as
// it is handled (a SearchObserver), and how the search ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/search_observer.h"
#include "engine/search_request.h"

namespace vantrelo {

// What a report needs to know of one kind to describe its hits.
struct ReportKind {
    std::string extension;  // as the catalogue writes it
    bool sizeField = false;
    std::uint32_t sizeOffset = 0;
    std::string structure;  // empty when the kind has no structure walker
};

struct SearchDescription {
    std::string source;
    std::uint64_t sourceSize = 0;
    std::string catalogue;
    std::string destination;
    // Indexed by row; only the selected rows are searched.
    std::vector<ReportKind> kinds;
    std::vector<int> rows;
    SearchMode mode = SearchMode::OneRead;
    bool dryRun = false;
    std::string commandLine;
};

class SearchReport : public SearchObserver {
  public:
    virtual void Begin(const SearchDescription& search) = 0;
    // Writes the end of the report; false, with why, when it could not be written.
    virtual bool End(const SearchResult& result, double elapsedSeconds, std::string& why) = 0;
};

// The words the report and the listing use.
const char* SizeRuleText(SizeRule rule);
const char* NoFileReasonText(NoFileReason reason);
const char* ModeText(SearchMode mode);
const char* OutcomeText(SearchOutcome outcome);
// The bytes of a UTF-16 path, as the file system has them.
std::string PathBytes(const char16_t* path);

}  // namespace vantrelo
