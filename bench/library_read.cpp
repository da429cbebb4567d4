// vantrelo-library-read FORMAT FILE: reads the disk a container holds from its first byte
// to its last through the format's library alone (libewf, libqcow, libvhdi, or The Sleuth
// Kit's image layer for AFF and VMDK), in blocks of 1 MiB on one thread, and prints the
// bytes read: the library's own read of the logical bytes, that a search of the container
// is measured against (bench/sources_bench.sh).
#include <libewf.h>
#include <libqcow.h>
#include <libvhdi.h>
#include <tsk/libtsk.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each reader below opens its container, asks the library for the size of the disk inside, and
// walks that size in kBlock steps with reads at explicit offsets. All of them fill the one buffer
// that main allocates, so it must hold at least kBlock bytes. They return the sum of the bytes the
// library delivered, or -1 when the container does not open, and main turns that into the printed
// line and the exit status.
constexpr std::size_t kBlock = 1 << 20;

long long ReadEwf(const char* path, std::vector<char>& block) {
    char** names = nullptr;
    int count = 0;
    // An EWF image may be split into segment files; the glob finds the whole set from the one name
    // given, and the handle is opened on all of them.
    if (libewf_glob(path, std::strlen(path), LIBEWF_FORMAT_UNKNOWN, &names, &count, nullptr) != 1) {
        return -1;
    }
    // The libewf initializer expects a null handle to fill in, hence the nullptr.
    libewf_handle_t* handle = nullptr;
    libewf_handle_initialize(&handle, nullptr);
    if (libewf_handle_open(handle, names, count, LIBEWF_OPEN_READ, nullptr) != 1) return -1;
    size64_t size = 0;
    libewf_handle_get_media_size(handle, &size, nullptr);
    long long total = 0;
    // A disk of 2.5 MiB takes three reads, at 0, 1 MiB and 2 MiB; the last asks for a full block
    // and gets the 512 KiB left, so total ends at 2,621,440.
    for (size64_t at = 0; at < size; at += kBlock) {
        const ssize_t got = libewf_handle_read_random(handle, block.data(), kBlock,
                                                      static_cast<off64_t>(at), nullptr);
        if (got <= 0) break;
        total += got;
    }
    libewf_handle_close(handle, nullptr);
    libewf_handle_free(&handle, nullptr);
    libewf_glob_free(names, count, nullptr);
    return total;
}

long long ReadQcow(const char* path, std::vector<char>& block) {
    libqcow_file_t* file = nullptr;
    libqcow_file_initialize(&file, nullptr);
    if (libqcow_file_open(file, path, LIBQCOW_OPEN_READ, nullptr) != 1) return -1;
    size64_t size = 0;
    libqcow_file_get_media_size(file, &size, nullptr);
    long long total = 0;
    for (size64_t at = 0; at < size; at += kBlock) {
        const ssize_t got = libqcow_file_read_buffer_at_offset(file, block.data(), kBlock,
                                                               static_cast<off64_t>(at), nullptr);
        // Zero or an error ends the loop, and the bytes counted so far are still returned.
        if (got <= 0) break;
        total += got;
    }
    libqcow_file_close(file, nullptr);
    libqcow_file_free(&file, nullptr);
    return total;
}

long long ReadVhdi(const char* path, std::vector<char>& block) {
    libvhdi_file_t* file = nullptr;
    libvhdi_file_initialize(&file, nullptr);
    if (libvhdi_file_open(file, path, LIBVHDI_OPEN_READ, nullptr) != 1) return -1;
    size64_t size = 0;
    libvhdi_file_get_media_size(file, &size, nullptr);
    long long total = 0;
    for (size64_t at = 0; at < size; at += kBlock) {
        const ssize_t got = libvhdi_file_read_buffer_at_offset(file, block.data(), kBlock,
                                                               static_cast<off64_t>(at), nullptr);
        if (got <= 0) break;
        total += got;
    }
    libvhdi_file_close(file, nullptr);
    libvhdi_file_free(&file, nullptr);
    return total;
}

long long ReadTsk(const char* path, std::vector<char>& block) {
    // One path, the type detected from the file's content, and 0 for the default sector size; this
    // is why AFF and VMDK share this reader.
    TSK_IMG_INFO* image = tsk_img_open_utf8_sing(path, TSK_IMG_TYPE_DETECT, 0);
    if (image == nullptr) return -1;
    long long total = 0;
    for (TSK_OFF_T at = 0; at < image->size; at += static_cast<TSK_OFF_T>(kBlock)) {
        const ssize_t got = tsk_img_read(image, at, block.data(), kBlock);
        if (got <= 0) break;
        total += got;
    }
    tsk_img_close(image);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vantrelo-library-read ewf|qcow2|vhd|vhdx|aff|vmdk FILE\n", stderr);
        return 2;
    }
    const std::string format = argv[1];
    std::vector<char> block(kBlock);
    // Stays -1 for a format name matched by no branch, so that ends in the same message as a
    // failed open.
    long long total = -1;
    if (format == "ewf") {
        total = ReadEwf(argv[2], block);
    } else if (format == "qcow2") {
        total = ReadQcow(argv[2], block);
    } else if (format == "vhd" || format == "vhdx") {
        total = ReadVhdi(argv[2], block);
    } else if (format == "aff" || format == "vmdk") {
        total = ReadTsk(argv[2], block);
    }
    // A total of 0 is no failure: it prints as 0 bytes.
    if (total < 0) {
        std::fprintf(stderr, "vantrelo-library-read: cannot read '%s' as %s\n", argv[2], argv[1]);
        return 1;
    }
    std::printf("%lld bytes\n", total);
    return 0;
}
