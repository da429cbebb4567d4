// vantrelo-jpeg-rejoin-trial: could a JPEG in two pieces be joined by its decoder's verdict?
//
//   vantrelo-jpeg-rejoin-trial FILES_DIR BLOCK [GAP_BLOCKS [SEED]]
//
// JPEG has no checksum. For every baseline .jpg of FILES_DIR longer than four blocks, cuts it
// at a random block boundary inside its entropy-coded data, lays it in two pieces with a gap
// of GAP_BLOCKS (default 16) blocks (zeros, random bytes, or another JPEG's blocks, in
// turn) and another JPEG's blocks after it, and tries every block from the cut on as the
// second piece's start, up to 1,024 blocks: a place passes the quick test when its first
// 4 KiB are entropy-coded data (every FF followed by 00 or a restart marker, until an EOI),
// and is proven when libjpeg-turbo decodes the joined file (at 1/8 scale, from memory) to
// its last line with no warning and no error. Prints how many files had their true second
// piece proven, and how many other places were proven too (wrong joins, were they taken).
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Verdict {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
    int warnings = 0;
    // Where the decoder had read to at its first warning or error.
    std::size_t wrongBy = 0;
    const j_decompress_ptr* info = nullptr;
    std::size_t size = 0;
};

void Note(j_common_ptr info) {
    auto* verdict = reinterpret_cast<Verdict*>(info->err);
    if (verdict->wrongBy == 0) {
        verdict->wrongBy = verdict->size - reinterpret_cast<j_decompress_ptr>(info)->src->bytes_in_buffer;
    }
}

void OnError(j_common_ptr info) {
    Note(info);
    std::longjmp(reinterpret_cast<Verdict*>(info->err)->failed, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    Note(info);
    ++reinterpret_cast<Verdict*>(info->err)->warnings;
}

// True when bytes decode to the image's last line without a warning; wrongBy: where the
// decoder had read to when it found them wrong.
bool DecodesClean(const Bytes& bytes, std::size_t* wrongBy = nullptr) {
    jpeg_decompress_struct info;
    Verdict verdict;
    verdict.size = bytes.size();
    info.err = jpeg_std_error(&verdict.manager);
    verdict.manager.error_exit = OnError;
    verdict.manager.emit_message = OnMessage;
    jpeg_create_decompress(&info);
    bool clean = false;
    if (setjmp(verdict.failed) == 0) {
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        jpeg_start_decompress(&info);
        std::vector<unsigned char> line(info.output_width * static_cast<unsigned>(info.output_components));
        JSAMPROW row = line.data();
        while (info.output_scanline < info.output_height && verdict.warnings == 0) {
            jpeg_read_scanlines(&info, &row, 1);
        }
        if (verdict.warnings == 0) jpeg_finish_decompress(&info);
        clean = verdict.warnings == 0;
    }
    jpeg_destroy_decompress(&info);
    if (wrongBy != nullptr) *wrongBy = clean ? bytes.size() : verdict.wrongBy;
    return clean;
}

// Where the first scan's entropy-coded data begins; 0 for no baseline JPEG.
std::size_t ScanData(const Bytes& file) {
    std::size_t at = 2;
    while (at + 4 < file.size() && file[at] == 0xFF) {
        const int marker = file[at + 1];
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (marker == 0xC2 || marker == 0xC1 || marker == 0xC3) return 0;  // baseline only
        if (marker == 0xDA) return at + 2 + length;
        at += 2 + length;
    }
    return 0;
}

// The quick test: entropy-coded data (stuffed FF) up to 4 KiB or an EOI.
bool LooksLikeScanData(const Bytes& source, std::size_t at) {
    for (std::size_t k = at; k + 1 < source.size() && k < at + 4096; ++k) {
        if (source[k] != 0xFF) continue;
        const unsigned char next = source[k + 1];
        if (next == 0xD9) return true;
        if (next != 0x00 && (next < 0xD0 || next > 0xD7)) return false;
        ++k;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vantrelo-jpeg-rejoin-trial FILES_DIR BLOCK [GAP_BLOCKS [SEED]]\n");
        return 2;
    }
    const std::size_t block = std::stoul(argv[2]);
    const std::size_t gapBlocks = argc > 3 ? std::stoul(argv[3]) : 16;
    std::mt19937 random(argc > 4 ? static_cast<unsigned>(std::stoul(argv[4])) : 1u);
    std::vector<Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.path().extension() != ".jpg") continue;
        Bytes file = ReadAll(entry.path());
        if (file.size() > 4 * block && ScanData(file) > 0 && DecodesClean(file)) files.push_back(file);
    }
    std::vector<long> distances;
    int tried = 0, proven = 0, withWrong = 0, nearestTrue = 0, wrongPlaces = 0, quick = 0;
    const char* fills[] = {"zeros", "random", "another JPEG"};
    int provenBy[3] = {}, wrongBy[3] = {}, triedBy[3] = {};
    for (std::size_t f = 0; f < files.size(); ++f) {
        const Bytes& file = files[f];
        const Bytes& other = files[(f + 1) % files.size()];
        const std::size_t data = ScanData(file);
        const std::size_t first = (data + block - 1) / block;
        const std::size_t last = (file.size() - 3) / block;
        if (first >= last) continue;
        const std::size_t cut = (first + random() % (last - first)) * block;
        const int fill = static_cast<int>(f % 3);
        Bytes source(file.begin(), file.begin() + static_cast<long>(cut));
        for (std::size_t k = 0; k < gapBlocks * block; ++k) {
            source.push_back(fill == 0   ? 0
                             : fill == 1 ? static_cast<unsigned char>(random())
                                         : other[(other.size() / 2 + k) % other.size()]);
        }
        const std::size_t resume = source.size();
        source.insert(source.end(), file.begin() + static_cast<long>(cut), file.end());
        for (std::size_t k = 0; k < 1100 * block; ++k) source.push_back(other[(k * 7) % other.size()]);
        ++tried;
        ++triedBy[fill];
        // Where the decoder finds the file as laid wrong: the cut lies before it.
        std::size_t foundWrong = 0;
        DecodesClean(Bytes(source.begin(), source.begin() + static_cast<long>(resume + file.size() - cut)),
                     &foundWrong);
        const long after = static_cast<long>(foundWrong) - static_cast<long>(cut);
        distances.push_back(after);
        bool truthProven = false;
        int wrong = 0;
        bool firstIsTrue = false;
        bool any = false;
        for (std::size_t place = cut + block; place <= cut + 1024 * block; place += block) {
            if (!LooksLikeScanData(source, place)) continue;
            ++quick;
            Bytes joined(source.begin(), source.begin() + static_cast<long>(cut));
            joined.insert(joined.end(), source.begin() + static_cast<long>(place),
                          source.begin() + static_cast<long>(std::min(source.size(), place + file.size())));
            if (!DecodesClean(joined)) continue;
            if (!any) firstIsTrue = place == resume;
            any = true;
            if (place == resume) {
                truthProven = true;
            } else {
                ++wrong;
            }
        }
        proven += truthProven ? 1 : 0;
        provenBy[fill] += truthProven ? 1 : 0;
        withWrong += wrong > 0 ? 1 : 0;
        wrongBy[fill] += wrong > 0 ? 1 : 0;
        wrongPlaces += wrong;
        nearestTrue += firstIsTrue ? 1 : 0;
    }
    std::printf("%zu-byte blocks, gaps of %zu blocks: %d baseline JPEG files cut in their scan data\n",
                block, gapBlocks, tried);
    std::printf("  places passing the quick test: %d (%.1f a file, of up to 1,024)\n", quick,
                tried > 0 ? static_cast<double>(quick) / tried : 0.0);
    std::printf("  true second piece proven: %d; some other place proven too: %d files (%d places); "
                "the nearest proven place the true one: %d\n",
                proven, withWrong, wrongPlaces, nearestTrue);
    for (int k = 0; k < 3; ++k) {
        std::printf("  gap of %-12s: %d files, true proven %d, another proven %d\n", fills[k],
                    triedBy[k], provenBy[k], wrongBy[k]);
    }
    std::printf("  the decoder's first warning, bytes after the cut (file by file, gaps in turn):");
    for (long d : distances) std::printf(" %ld", d);
    std::printf("\n");
    return 0;
}
