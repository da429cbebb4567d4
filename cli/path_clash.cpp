#include "cli/path_clash.h"

#include <filesystem>
#include <system_error>

#include "cli/cli_platform.h"

namespace vantrelo {
namespace {

// Links are followed as far as the system itself would before it gave up.
constexpr int kMostLinks = 40;

// Where a file would be created: the directory that holds it and its name there.
struct Place {
    FileIdentity file;
    std::filesystem::path name;  // empty when the file is there: then file is the file itself
};

// A link to nothing is written through to where it points: follow it there.
std::filesystem::path FollowDanglingLinks(std::filesystem::path path) {
    for (int hops = 0; hops < kMostLinks; ++hops) {
        std::error_code failure;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, failure))) break;
        std::filesystem::path target = std::filesystem::read_symlink(path, failure);
        if (failure) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::optional<Place> PlaceOf(const std::string& text) {
    const std::filesystem::path path = PathFromUtf8(text);
    if (std::optional<FileIdentity> file = IdentityOfExisting(path)) return Place{*file, {}};
    const std::filesystem::path target = FollowDanglingLinks(path);
    std::filesystem::path name = target.filename();
    if (name.empty()) return std::nullopt;
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::optional<FileIdentity> holder = IdentityOfExisting(folder);
    if (!holder) return std::nullopt;
    return Place{*holder, name};
}

bool SamePlace(const Place& a, const Place& b) {
    if (a.file.volume != b.file.volume || a.file.file != b.file.file ||
        a.file.device != b.file.device || a.name.empty() != b.name.empty()) {
        return false;
    }
    return a.name.empty() || SameFileName(a.name, b.name);
}

}  // namespace

std::optional<PathClash> FindPathClash(const std::vector<NamedPath>& kept,
                                       const std::vector<NamedPath>& writes) {
    std::vector<std::pair<NamedPath, Place>> seen;
    for (const NamedPath& path : kept) {
        if (std::optional<Place> place = PlaceOf(path.path)) seen.emplace_back(path, *place);
    }
    for (const NamedPath& path : writes) {
        std::optional<Place> place = PlaceOf(path.path);
        if (!place) continue;
        for (const auto& [other, at] : seen) {
            if (SamePlace(*place, at)) return PathClash{path, other};
        }
        seen.emplace_back(path, *place);
    }
    return std::nullopt;
}

}  // namespace vantrelo
