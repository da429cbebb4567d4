#include "filesystems/handle_image.h"

#include <cstdlib>

namespace vantrelo {
namespace {

// libtsk takes an image of its own making as a struct that begins with its TSK_IMG_INFO.
struct SourceImage {
    TSK_IMG_INFO info;
    FileHandle source;
};

ssize_t ReadSource(TSK_IMG_INFO* image, TSK_OFF_T offset, char* buffer, size_t count) {
    if (offset < 0) return -1;
    const FileHandle source = reinterpret_cast<SourceImage*>(image)->source;
    return static_cast<ssize_t>(
        ReadFileAt(source, static_cast<std::uint64_t>(offset), buffer, count));
}

void CloseSource(TSK_IMG_INFO* image) {
    std::free(image);
}

void DescribeSource(TSK_IMG_INFO* /*image*/, FILE* /*to*/) {}

}  // namespace

TSK_IMG_INFO* OpenHandleAsTskImage(FileHandle source) {
    const std::uint64_t size = GetFileSize64(source);
    if (size == 0 || size > static_cast<std::uint64_t>(INT64_MAX)) return nullptr;
    // Zeros: libtsk's read cache (2 MiB) starts empty.
    auto* image = static_cast<SourceImage*>(std::calloc(1, sizeof(SourceImage)));
    if (image == nullptr) return nullptr;
    image->source = source;
    // Bad sectors of the file systems' own structures read as zeros, as every read does, but
    // are not the search's to report.
    image->source.readErrors = nullptr;
    TSK_IMG_INFO* opened = tsk_img_open_external(image, static_cast<TSK_OFF_T>(size), 512,
                                                 ReadSource, CloseSource, DescribeSource);
    if (opened == nullptr) std::free(image);
    return opened;
}

}  // namespace vantrelo
