/*
 * Looks for the README in an ordered list of places and opens the first that is a regular file.
 * OpenDocumentation takes the program's directory from the face, and FindDocumentation walks the
 * list built by DocumentationPlaces. When nothing is found, the same list supplies the place named
 * in the error message.
 */
#include "dialog/documentation.h"

#include <string>
#include <system_error>

#include "core/messages.h"
#include "core/path_text.h"
#include "dialog/dialog_texts.h"
#include "dialog/path_rules.h"

#if !defined(VANTRELO_INSTALLED_README) || !defined(VANTRELO_SOURCE_README)
#error "VANTRELO_INSTALLED_README and VANTRELO_SOURCE_README come from the build (CMakeLists.txt)"
#endif

namespace vantrelo {

const char kInstalledReadme[] = VANTRELO_INSTALLED_README;
const char kSourceReadme[] = VANTRELO_SOURCE_README;

std::vector<std::filesystem::path> DocumentationPlaces(
    const std::filesystem::path& programDirectory) {
    std::vector<std::filesystem::path> places;
    // lexically_normal folds ".." by text alone, without touching the disk: /opt/v/bin with
    // ../share/x gives /opt/v/share/x, which also reads better in the message.
    places.push_back((programDirectory / std::filesystem::path(kInstalledReadme).make_preferred())
                         .lexically_normal());
    const std::filesystem::path source(kSourceReadme);
    if (!source.empty()) places.push_back(source);
    return places;
}

std::filesystem::path FindDocumentation(const std::filesystem::path& programDirectory) {
    for (const std::filesystem::path& place : DocumentationPlaces(programDirectory)) {
        // With an error code, a place that cannot be examined counts as not found instead of
        // throwing.
        std::error_code failure;
        if (std::filesystem::is_regular_file(place, failure)) return place;
    }
    return {};
}

void OpenDocumentation(DialogFace& face) {
    const std::filesystem::path programDirectory = NativePath(face.ProgramDirectory());
    const std::filesystem::path found = FindDocumentation(programDirectory);
    if (!found.empty()) {
        face.OpenLocalPath(PathUnitsOf(found));
        return;
    }
    // front() is valid because the installed place is added unconditionally.
    const PathUnits expected = PathUnitsOf(DocumentationPlaces(programDirectory).front());
    const std::string message =
        FormatText(kDocumentationMissing, PathUnitsToString(expected.c_str()).c_str());
    face.ShowMessage(message.c_str(), kTitleError, MessageIcon::Error, MessageOwner::Dialog);
}

}  // namespace vantrelo
