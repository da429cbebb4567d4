// What the window says after a failed search beside the engine's own message: which file
// failed and why, and what a write that failed part-way left behind, as the command line
// says it.
#pragma once

#include <string>

#include "dialog/dialog_face.h"
#include "engine/search_request.h"

namespace vantrelo {

// The paragraph that follows the engine's message; empty when there is nothing to add.
// source and destination are the paths the search was given.
std::string FailureDetail(const SearchResult& result, const PathUnits& source,
                          const PathUnits& destination);

// The engine's message with the detail below it.
std::string ExplainedFailure(const std::string& message, const std::string& detail);

}  // namespace vantrelo
