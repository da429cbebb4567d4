// A search of the selected rows as the desktop program's first form ran it: one pass per
// kind, in row order. 1 when it failed (the failure already shown), otherwise 0, also after
// a stop. The tests that check a kind's own pass drive the engine through it.
#pragma once

#include "engine/search_request.h"

namespace vantrelo {

inline int ScanSelectedFormats(Host& dialog, const char16_t* sourcePath,
                               const char16_t* destinationPath) {
    SearchRequest request;
    request.sourcePath = sourcePath;
    request.destinationPath = destinationPath;
    request.rows = SelectedRows(dialog);
    request.mode = SearchMode::PerKind;
    return RunSearch(dialog, request).outcome == SearchOutcome::Failed ? 1 : 0;
}

}  // namespace vantrelo
