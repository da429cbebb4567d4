// AFF and VMDK images through The Sleuth Kit's image layer, which reads them with afflib
// and libvmdk.
#include <tsk/libtsk.h>

#include <cstdlib>
#include <cstring>

#include "sources/library_pool.h"
#include "sources/library_readers.h"
#include "sources/piece_names.h"
#include "sources/vmdk_descriptor.h"

namespace vantrelo {
namespace {

class TskHandle : public LibraryHandle {
  public:
    explicit TskHandle(TSK_IMG_INFO* image) : image_(image) {}
    ~TskHandle() override { tsk_img_close(image_); }

    bool Read(std::uint64_t offset, void* buffer, std::size_t count) override {
        const ssize_t got =
            tsk_img_read(image_, static_cast<TSK_OFF_T>(offset), static_cast<char*>(buffer), count);
        return got >= 0 && static_cast<std::size_t>(got) == count;
    }

    std::uint64_t Size() const { return static_cast<std::uint64_t>(image_->size); }

  private:
    TSK_IMG_INFO* image_;
};

std::unique_ptr<TskHandle> OpenHandle(const std::string& path, TSK_IMG_TYPE_ENUM type,
                                      std::string& why) {
    tsk_error_reset();
    TSK_IMG_INFO* image = tsk_img_open_utf8_sing(path.c_str(), type, 0);
    if (image == nullptr) {
        why = tsk_error_get() != nullptr ? tsk_error_get() : "the library could not open it";
        while (!why.empty() && why.back() == '\n') why.pop_back();
        return nullptr;
    }
    return std::make_unique<TskHandle>(image);
}

// The VMDK's extent files beside it, checked to be there; an empty text, or what is wrong.
std::string VmdkPieces(const std::u16string& path, SourceFacts& facts) {
    FileHandle file = OpenExistingForReading(path.c_str());
    std::string text;
    const bool read = file.IsOpen() && ReadVmdkDescriptor(file, text);
    CloseFile(file);
    if (!read) return {};
    const VmdkDescriptor descriptor = ParseVmdkDescriptor(text);
    if (!descriptor.parent.empty()) {
        return "the VMDK names a parent disk ('" + descriptor.parent +
               "'): not supported; make it whole first (qemu-img convert -O raw)";
    }
    if (!descriptor.createType.empty())
        facts.details.emplace_back("create_type", descriptor.createType);
    for (const VmdkExtent& named : descriptor.extents) {
        if (named.file.empty()) continue;
        const std::string& extent = named.file;
        const std::u16string extentPath = Beside(path, PathOfText(extent));
        if (FileNameOf(extentPath) == FileNameOf(path) && FolderOf(extentPath) == FolderOf(path)) {
            continue;
        }
        FileHandle piece = OpenExistingForReading(extentPath.c_str());
        if (!piece.IsOpen()) {
            return "extent '" + extent +
                   "', named by the VMDK, cannot be opened: " + std::strerror(LastFileError());
        }
        CloseFile(piece);
        facts.pieces.push_back(extentPath);
    }
    return {};
}

// afflib decompresses an AFF image a page at a time (16 MiB by default) and keeps 32 pages
// for each handle open, gigabytes for a handle per thread. Here the pages are the blocks
// the threads share, each decompressed once into the source's own keeping, a few side by
// side on the threads that would wait for the page before: each handle keeps but one.
constexpr std::size_t kAffHandles = 4;
constexpr std::size_t kAffPagesAhead = 3;
constexpr const char* kAffCachePages = "AFFLIB_CACHE_PAGES";

// The bytes of an AFF image's pages: the argument of its "pagesize" segment, among the
// first (each segment: "AFF\0", name and data lengths and an argument, big-endian, the name,
// the data, "ATT\0" and the segment's length).
std::size_t AffPageBytes(const std::u16string& path) {
    constexpr std::size_t kDefault = 16u << 20;
    std::uint8_t head[4096] = {};
    FileHandle file = OpenExistingForReading(path.c_str());
    const std::size_t got = file.IsOpen() ? ReadFileAt(file, 0, head, sizeof head) : 0;
    CloseFile(file);
    const auto big = [&head](std::size_t at) {
        return static_cast<std::uint32_t>(head[at]) << 24 |
               static_cast<std::uint32_t>(head[at + 1]) << 16 |
               static_cast<std::uint32_t>(head[at + 2]) << 8 | head[at + 3];
    };
    for (std::size_t at = 8; at + 16 <= got && std::memcmp(head + at, "AFF\0", 4) == 0;) {
        const std::uint32_t nameLength = big(at + 4);
        const std::uint32_t dataLength = big(at + 8);
        if (nameLength > 64 || dataLength > sizeof head || at + 16 + nameLength > got) break;
        if (nameLength == 8 && std::memcmp(head + at + 16, "pagesize", 8) == 0) {
            const std::uint32_t bytes = big(at + 12);
            return bytes >= 65536 && bytes <= (64u << 20) ? bytes : kDefault;
        }
        at += 16 + std::size_t{nameLength} + dataLength + 8;
    }
    return kDefault;
}

// The bytes of a sparse VMDK's grain (its header's grain size, in sectors, at byte 20),
// or 64 KiB for a flat one.
std::size_t GrainBytes(const std::u16string& path) {
    std::uint8_t header[28] = {};
    FileHandle file = OpenExistingForReading(path.c_str());
    const std::size_t got = file.IsOpen() ? ReadFileAt(file, 0, header, sizeof header) : 0;
    CloseFile(file);
    if (got < sizeof header || std::memcmp(header, "KDMV", 4) != 0) return 65536;
    std::uint64_t sectors = 0;
    for (int i = 7; i >= 0; --i) sectors = (sectors << 8) | header[20 + i];
    return sectors >= 8 && sectors <= 4096 ? static_cast<std::size_t>(sectors) * 512 : 65536;
}

}  // namespace

ContainerOpening OpenTskImage(const std::u16string& path, SourceFormat format) {
    ContainerOpening opened;
    opened.facts.format = format;
    opened.facts.pieces.push_back(path);
    const TSK_IMG_TYPE_ENUM type =
        format == SourceFormat::Vmdk ? TSK_IMG_TYPE_VMDK_VMDK : TSK_IMG_TYPE_AFF_ANY;
    if (format == SourceFormat::Vmdk) {
        std::string why = VmdkPieces(path, opened.facts);
        if (!why.empty()) return ContainerOpening::Failure(why);
    }
    const std::string text = PathText(path);
    // Unless the user has said how many pages afflib keeps.
    if (format == SourceFormat::Aff && std::getenv(kAffCachePages) == nullptr) {
        setenv(kAffCachePages, "1", 0);
    }
    std::string why;
    std::unique_ptr<TskHandle> first = OpenHandle(text, type, why);
    if (first == nullptr) {
        return ContainerOpening::Failure(std::string("the ") + SourceFormatTitle(format) +
                                         " image cannot be read: " + why);
    }
    const std::uint64_t size = first->Size();
    // A VMDK's grains, and an AFF image's pages, are read once each and shared.
    const bool aff = format == SourceFormat::Aff;
    opened.bytes = std::make_unique<LibrarySource>(
        size, std::move(first), aff ? kAffHandles : LibrarySource::kMostHandles,
        aff ? AffPageBytes(path) : GrainBytes(path),
        [text, type] {
            std::string ignored;
            return std::unique_ptr<LibraryHandle>(OpenHandle(text, type, ignored));
        },
        aff ? kAffPagesAhead : 0);
    return opened;
}

}  // namespace vantrelo
