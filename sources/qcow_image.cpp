// qcow2 (and version 1) disks through libqcow, compressed clusters among them.
#include <libqcow.h>

#include <cstring>

#include "core/file_services.h"

#include "sources/library_pool.h"
#include "sources/library_readers.h"
#include "sources/piece_names.h"

namespace vantrelo {
namespace {

// Takes the error by reference because freeing it also clears the caller's pointer, which leaves
// it ready for another call.
std::string LibraryWords(libqcow_error_t*& error) {
    char text[2048] = {};
    if (error != nullptr) {
        libqcow_error_backtrace_sprint(error, text, sizeof text);
        libqcow_error_free(&error);
    }
    const std::string words = FirstCauseOf(text);
    return words.empty() ? "the library could not open it" : words;
}

class QcowHandle : public LibraryHandle {
  public:
    ~QcowHandle() override {
        // file_ is null when Open was not called or has failed, since libqcow_file_free clears the
        // pointer it is given.
        if (file_ == nullptr) return;
        libqcow_file_close(file_, nullptr);
        libqcow_file_free(&file_, nullptr);
    }

    bool Open(const std::string& path, std::string& why) {
        libqcow_error_t* error = nullptr;
        if (libqcow_file_initialize(&file_, &error) != 1) {
            why = LibraryWords(error);
            return false;
        }
        if (libqcow_file_open(file_, path.c_str(), LIBQCOW_OPEN_READ, &error) != 1) {
            why = LibraryWords(error);
            libqcow_file_free(&file_, nullptr);
            return false;
        }
        return true;
    }

    bool Read(std::uint64_t offset, void* buffer, std::size_t count) override {
        libqcow_error_t* error = nullptr;
        const ssize_t got = libqcow_file_read_buffer_at_offset(
            file_, buffer, count, static_cast<off64_t>(offset), &error);
        if (error != nullptr) libqcow_error_free(&error);
        // A short read counts as failed: true means that all count bytes are there.
        return got >= 0 && static_cast<std::size_t>(got) == count;
    }

    std::uint64_t MediaSize() {
        size64_t size = 0;
        libqcow_file_get_media_size(file_, &size, nullptr);
        return size;
    }

    std::uint32_t Version() {
        std::uint32_t version = 0;
        libqcow_file_get_format_version(file_, &version, nullptr);
        return version;
    }

    std::uint32_t Encryption() {
        std::uint32_t method = LIBQCOW_ENCRYPTION_METHOD_NONE;
        libqcow_file_get_encryption_method(file_, &method, nullptr);
        return method;
    }

    std::string BackingFile() {
        std::size_t size = 0;
        // The size counts the closing zero byte, so 1 means an empty name. The upper bound keeps a
        // damaged header from asking for a huge buffer.
        if (libqcow_file_get_utf8_backing_filename_size(file_, &size, nullptr) != 1 || size <= 1 ||
            size > 65536) {
            return {};
        }
        std::string name(size, '\0');
        if (libqcow_file_get_utf8_backing_filename(
                file_, reinterpret_cast<std::uint8_t*>(name.data()), size, nullptr) != 1) {
            return {};
        }
        // Drops the closing zero: base.img comes as 9 bytes and leaves as 8.
        name.resize(std::strlen(name.c_str()));
        return name;
    }

  private:
    libqcow_file_t* file_ = nullptr;
};

// The bytes of a cluster, the unit the image is stored and compressed in, from its header
// (cluster_bits, big-endian at byte 20; version 1 has a byte of its own at 32).
std::size_t ClusterBytes(const std::u16string& path) {
    std::uint8_t header[36] = {};
    FileHandle file = OpenExistingForReading(path.c_str());
    const std::size_t got = file.IsOpen() ? ReadFileAt(file, 0, header, sizeof header) : 0;
    CloseFile(file);
    // 64 KiB, the usual qcow2 cluster, is taken when the header cannot be read whole.
    if (got < sizeof header) return 65536;
    // Both numbers are big-endian, so their last byte is enough for small values: byte 7 for the
    // version, byte 23 for cluster_bits.
    const bool first = header[7] == 1;
    const unsigned bits = first ? header[32] : header[23];
    // 16 bits give 65536 bytes. The bounds allow 512 bytes to 2 MiB and keep the shift within the
    // type.
    return bits >= 9 && bits <= 21 ? std::size_t{1} << bits : 65536;
}

}  // namespace

ContainerOpening OpenQcowImage(const std::u16string& path) {
    const std::string text = PathText(path);
    // This handle serves the checks and the facts below, then moves into the source as its first
    // reader, so the image need not be opened again for that.
    auto first = std::make_unique<QcowHandle>();
    std::string why;
    if (!first->Open(text, why)) {
        return ContainerOpening::Failure("the qcow2 image cannot be read: " + why);
    }
    const std::string backing = first->BackingFile();
    // Clusters the image does not hold would have to come from the backing file, so its own bytes
    // are not the whole disk.
    if (!backing.empty()) {
        return ContainerOpening::Failure("the qcow2 header names a backing file ('" + backing +
                                         "'): not supported; make it whole first (qemu-img "
                                         "convert -O qcow2 or -O raw)");
    }
    if (first->Encryption() != LIBQCOW_ENCRYPTION_METHOD_NONE) {
        return ContainerOpening::Failure("the qcow2 image is encrypted: not supported");
    }
    ContainerOpening opened;
    opened.facts.format = SourceFormat::Qcow2;
    opened.facts.pieces.push_back(path);
    opened.facts.details.emplace_back("version", std::to_string(first->Version()));
    // Asked before the call below, where first is moved away: the order in which arguments are
    // evaluated is not fixed.
    const std::uint64_t size = first->MediaSize();
    opened.bytes = std::make_unique<LibrarySource>(
        size, std::move(first), LibrarySource::kMostHandles, ClusterBytes(path), [text] {
            // Can run after this function has returned, so the lambda holds its own copy of the
            // path. A failed open gives null, and its reason is dropped.
            auto another = std::make_unique<QcowHandle>();
            std::string ignored;
            return another->Open(text, ignored) ? std::unique_ptr<LibraryHandle>(std::move(another))
                                                : nullptr;
        });
    return opened;
}

}  // namespace vantrelo
