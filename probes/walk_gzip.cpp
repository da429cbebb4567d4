// gzip: every member of the file, back to back, each inflated whole by zlib, which checks its
// header (the optional name, extra field, comment and header CRC), its data and the CRC-32
// and length after them. Bytes after the last member that start no member are not the file's.
#include "probes/decode_walk.h"
#include "probes/structure_walkers.h"

namespace vantrelo {
namespace {

bool GzipHead(WalkReader& reader, std::uint64_t at, std::uint64_t& skip) {
    skip = 0;
    std::uint8_t h[10];
    if (!reader.Read(at, h, sizeof h)) return false;
    // Deflate, no reserved flag, and an operating system RFC 1952 names.
    return h[0] == 0x1F && h[1] == 0x8B && h[2] == 8 && (h[3] & 0xE0) == 0 &&
           (h[9] <= 13 || h[9] == 255);
}

}  // namespace

WalkResult WalkGzip(WalkReader& reader) {
    return WalkStreams(reader, Codec::Gzip, GzipHead, true);
}

}  // namespace vantrelo
