// Dynamic VHD and VHDX disks through libvhdi (a fixed VHD is read as its bytes are).
#include <libvhdi.h>

#include <cstring>

#include "sources/library_pool.h"
#include "sources/library_readers.h"
#include "sources/piece_names.h"

namespace vantrelo {
namespace {

// Neither a dynamic VHD nor a VHDX is compressed: each read goes to the library as it
// comes, on the handle of the thread that reads (their blocks of sectors, 2 or 32 MiB, are
// no unit to share).
constexpr std::size_t kEachReadAsItComes = 0;

// Takes the reason from the library's backtrace and frees the error, so a caller must not free it
// again. A null error leaves text empty, and an empty cause gives the general sentence, so the
// result is never empty.
std::string LibraryWords(libvhdi_error_t*& error) {
    char text[2048] = {};
    if (error != nullptr) {
        libvhdi_error_backtrace_sprint(error, text, sizeof text);
        libvhdi_error_free(&error);
    }
    const std::string words = FirstCauseOf(text);
    return words.empty() ? "the library could not open it" : words;
}

// Owns one libvhdi file. file_ is null until Open succeeds, and the other methods need an open
// file.
class VhdiHandle : public LibraryHandle {
  public:
    // A failed Open leaves file_ null, since libvhdi_file_free clears the pointer it is given, so
    // only a file that was opened is closed and freed here.
    ~VhdiHandle() override {
        if (file_ == nullptr) return;
        libvhdi_file_close(file_, nullptr);
        libvhdi_file_free(&file_, nullptr);
    }

    bool Open(const std::string& path, std::string& why) {
        libvhdi_error_t* error = nullptr;
        if (libvhdi_file_initialize(&file_, &error) != 1) {
            why = LibraryWords(error);
            return false;
        }
        if (libvhdi_file_open(file_, path.c_str(), LIBVHDI_OPEN_READ, &error) != 1) {
            why = LibraryWords(error);
            libvhdi_file_free(&file_, nullptr);
            return false;
        }
        return true;
    }

    // A short read counts as a failure: the caller gets all count bytes or false. The sign of got
    // is tested before the cast, because -1 as a size_t would be a huge number.
    bool Read(std::uint64_t offset, void* buffer, std::size_t count) override {
        libvhdi_error_t* error = nullptr;
        const ssize_t got = libvhdi_file_read_buffer_at_offset(
            file_, buffer, count, static_cast<off64_t>(offset), &error);
        if (error != nullptr) libvhdi_error_free(&error);
        return got >= 0 && static_cast<std::size_t>(got) == count;
    }

    std::uint64_t MediaSize() {
        size64_t size = 0;
        libvhdi_file_get_media_size(file_, &size, nullptr);
        return size;
    }

    std::uint32_t DiskType() {
        std::uint32_t type = 0;
        libvhdi_file_get_disk_type(file_, &type, nullptr);
        return type;
    }

    int FileType() {
        int type = 0;
        libvhdi_file_get_file_type(file_, &type, nullptr);
        return type;
    }

    std::string ParentName() {
        std::size_t size = 0;
        // The size counts the closing NUL, so 1 means an empty name. The upper limit keeps a
        // damaged image from asking for a huge buffer.
        if (libvhdi_file_get_utf8_parent_filename_size(file_, &size, nullptr) != 1 || size <= 1 ||
            size > 65536) {
            return {};
        }
        std::string name(size, '\0');
        if (libvhdi_file_get_utf8_parent_filename(
                file_, reinterpret_cast<std::uint8_t*>(name.data()), size, nullptr) != 1) {
            return {};
        }
        name.resize(std::strlen(name.c_str()));
        return name;
    }

  private:
    libvhdi_file_t* file_ = nullptr;
};

}  // namespace

ContainerOpening OpenVhdiImage(const std::u16string& path, SourceFormat format) {
    const std::string text = PathText(path);
    auto first = std::make_unique<VhdiHandle>();
    std::string why;
    if (!first->Open(text, why)) {
        return ContainerOpening::Failure(std::string("the ") + SourceFormatTitle(format) +
                                         " image cannot be read: " + why);
    }
    // From here on the type found in the file counts, not the format the caller passed; whatever
    // is not VHDX is taken as VHD.
    const SourceFormat actual =
        first->FileType() == LIBVHDI_FILE_TYPE_VHDX ? SourceFormat::Vhdx : SourceFormat::Vhd;
    const std::uint32_t disk = first->DiskType();
    // A differencing disk holds only the blocks that differ from its parent, so its own bytes are
    // no whole disk. It is turned away before a source is built.
    if (disk == LIBVHDI_DISK_TYPE_DIFFERENTIAL) {
        const std::string parent = first->ParentName();
        return ContainerOpening::Failure(
            std::string("the ") + SourceFormatTitle(actual) + " names a parent disk" +
            (parent.empty() ? "" : " ('" + parent + "')") +
            ": not supported; make it whole first (qemu-img convert -O raw)");
    }
    ContainerOpening opened;
    opened.facts.format = actual;
    opened.facts.pieces.push_back(path);
    opened.facts.details.emplace_back("disk_type",
                                      disk == LIBVHDI_DISK_TYPE_FIXED ? "fixed" : "dynamic");
    // Read before the call below, because first is moved from there and the order in which
    // arguments are evaluated is not fixed.
    const std::uint64_t size = first->MediaSize();
    opened.bytes = std::make_unique<LibrarySource>(
        size, std::move(first), LibrarySource::kMostHandles, kEachReadAsItComes, [text] {
            // Opens a further handle on the same path, or gives null when that fails. text is
            // captured by copy, so the function still works after OpenVhdiImage has returned.
            auto another = std::make_unique<VhdiHandle>();
            std::string ignored;
            return another->Open(text, ignored) ? std::unique_ptr<LibraryHandle>(std::move(another))
                                                : nullptr;
        });
    return opened;
}

}  // namespace vantrelo
