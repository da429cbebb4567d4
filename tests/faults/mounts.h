// Real file systems for fault tests: a small tmpfs, a read-only tmpfs, a read-only bind
// mount. Mounting needs root (or CAP_SYS_ADMIN); a test that cannot mount says why and is
// skipped.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

namespace vantrelo::testing {

class Mount {
  public:
    // A tmpfs at `at` with the given options ("size=256k"), read-only when asked.
    static Mount Tmpfs(const std::filesystem::path& at, const std::string& options,
                       bool readOnly = false) {
        Mount made(at);
        if (!made.CanMount()) return made;
        unsigned long flags = readOnly ? MS_RDONLY : 0;
        if (mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) != 0) {
            made.why_ = "tmpfs could not be mounted here: " + std::string(std::strerror(errno));
            return made;
        }
        made.mounted_ = true;
        return made;
    }

    // `from` seen again at `at`, read-only there; `from` itself stays writable.
    static Mount ReadOnlyBind(const std::filesystem::path& from, const std::filesystem::path& at) {
        Mount made(at);
        if (!made.CanMount()) return made;
        if (mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            made.why_ = "a bind mount failed here: " + std::string(std::strerror(errno));
            return made;
        }
        made.mounted_ = true;
        if (mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            made.why_ =
                "a bind mount could not be made read-only: " + std::string(std::strerror(errno));
        }
        return made;
    }

    Mount(Mount&& other) noexcept
        : at_(std::move(other.at_)), mounted_(other.mounted_), why_(std::move(other.why_)) {
        other.mounted_ = false;
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() {
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }

    // Empty when the mount is there as asked; otherwise the reason to skip.
    const std::string& SkipReason() const { return why_; }

  private:
    explicit Mount(std::filesystem::path at) : at_(std::move(at)) {}
    bool CanMount() {
        if (geteuid() != 0) {
            why_ = "mounting a file system needs root (.ci/run runs this test as root)";
            return false;
        }
        return true;
    }

    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace vantrelo::testing
