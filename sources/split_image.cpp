/*
 * Follows the numbered names from the first piece until one is not there, then lays the files
 * found end to end in a PiecedSource. Each file is opened here only to measure it and closed again
 * before the next. The result is a source, a failure with its reason, or an empty opening that
 * says the file is not a split image.
 */
#include "sources/split_image.h"

#include <cerrno>
#include <cstring>

#include "core/file_services.h"
#include "sources/piece_names.h"
#include "sources/pieced_source.h"

namespace vantrelo {
namespace {

// More pieces than any image has; names that run on past it are no split image's.
constexpr std::size_t kMostPieces = 100000;

enum class Presence { There, Missing, Unreadable };

Presence Look(const std::u16string& path, std::uint64_t& size, int& error) {
    FileHandle file = OpenExistingForReading(path.c_str());
    if (!file.IsOpen()) {
        error = LastFileError();
        // Only a file that is not there may end the run of pieces. Any other error must stop the
        // opening, or the image would come out short.
        return error == ENOENT ? Presence::Missing : Presence::Unreadable;
    }
    size = GetFileSize64(file);
    CloseFile(file);
    return Presence::There;
}

}  // namespace

ContainerOpening OpenSplitImage(const std::u16string& path, bool forced) {
    const std::u16string first = FileNameOf(path);
    if (!IsFirstSplitPiece(first)) {
        if (!forced) return {};
        std::string why = "'";
        why += PathText(first);
        why += "' is not named as the first piece of a split image (.001, .000 or .aa)";
        return ContainerOpening::Failure(why);
    }
    std::vector<PiecedSource::Piece> pieces;
    std::u16string name = first;
    for (;;) {
        std::uint64_t size = 0;
        int error = 0;
        const std::u16string piecePath = FolderOf(path) + name;
        const Presence presence = Look(piecePath, size, error);
        if (presence == Presence::Unreadable || (presence == Presence::Missing && pieces.empty())) {
            return ContainerOpening::Failure(
                "piece '" + PathText(name) + "' cannot be opened: " + std::strerror(error), error);
        }
        if (presence == Presence::Missing) {
            // A gap is a piece that was not copied, not the end of the image.
            std::u16string after;
            std::uint64_t ignored = 0;
            // With .001, .002 and .004 there, .003 is missing and .004 is found, so the opening
            // fails instead of yielding two pieces.
            if (NextSplitPiece(name, after) &&
                Look(FolderOf(path) + after, ignored, error) == Presence::There) {
                return ContainerOpening::Failure("piece " + PathText(name) + " is missing (" +
                                                 PathText(after) + " is there)");
            }
            break;
        }
        pieces.push_back({piecePath, size, 0, false});
        // The name steps forward in place. After .999 it has wrapped to .000, but the loop ends
        // before that is used.
        if (pieces.size() >= kMostPieces || !NextSplitPiece(name, name)) break;
    }
    if (pieces.size() < 2 && !forced) return {};
    ContainerOpening opened;
    opened.facts.format = SourceFormat::Split;
    for (const PiecedSource::Piece& piece : pieces) opened.facts.pieces.push_back(piece.path);
    opened.facts.details.emplace_back("pieces", std::to_string(pieces.size()));
    // Moved last, once the paths and the count have been taken from it.
    opened.bytes = std::make_unique<PiecedSource>(std::move(pieces));
    return opened;
}

}  // namespace vantrelo
