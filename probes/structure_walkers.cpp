/*
 * Ties the structure names used in the catalogue to their walker functions through one constant
 * table. Lookup by name and listing by index both read that table, so a new row is reachable
 * either way. The two predicates compare function addresses instead, so a new walker answers false
 * to both until it is named there.
 */
#include "probes/structure_walkers.h"

#include <cstring>

namespace vantrelo {
namespace {

struct NamedWalker {
    const char* name;
    StructureWalker walker;
};

// Row order is the index order StructureName exposes: 0 is jpeg, 1 is png. A row inserted in the
// middle shifts the index of those after it.
const NamedWalker kWalkers[] = {
    {"jpeg", WalkJpeg}, {"png", WalkPng}, {"gif", WalkGif},   {"bmp", WalkBmp},
    {"pcx", WalkPcx},   {"tga", WalkTga}, {"tiff", WalkTiff}, {"dds", WalkDds},
    {"riff", WalkRiff}, {"ogg", WalkOgg}, {"au", WalkAu},     {"aiff", WalkAiff},
    {"asf", WalkAsf},   {"wma", WalkWma}, {"wmv", WalkWmv},   {"voc", WalkVoc},
    {"midi", WalkMidi}, {"mp3", WalkMp3}, {"xm", WalkXm},     {"smacker", WalkSmacker},
    {"bink", WalkBink},
    {"tgaid", WalkTgaWithId}, {"webp", WalkWebp},
    {"zip", WalkZip},   {"pdf", WalkPdf},
    {"isobmff", WalkIsoMedia}, {"mp4", WalkMp4}, {"m4a", WalkM4a}, {"mov", WalkMov},
    {"3gp", Walk3gp},   {"flac", WalkFlac},
    {"matroska", WalkMatroska}, {"mkv", WalkMkv}, {"webm", WalkWebm},
    {"psd", WalkPsd},   {"ico", WalkIco}, {"it", WalkIt},     {"s3m", WalkS3m},
    {"mod", WalkMod},   {"sqlite", WalkSqlite}, {"7z", Walk7z},
    {"ole", WalkOle},   {"rar", WalkRar},   {"elf", WalkElf},   {"pe", WalkPe},
    {"sfnt", WalkSfnt}, {"ttc", WalkTtc},   {"woff", WalkWoff}, {"woff2", WalkWoff2},
    {"cab", WalkCab},   {"chm", WalkChm},   {"icns", WalkIcns}, {"lnk", WalkLnk},
    {"gzip", WalkGzip}, {"zlib", WalkZlib}, {"bzip2", WalkBzip2}, {"xz", WalkXz},
    {"lzma", WalkLzma}, {"zstd", WalkZstd}, {"lz4", WalkLz4},
    {"mpegts", WalkMpegTs}, {"mpegps", WalkMpegPs}, {"flv", WalkFlv}, {"swf", WalkSwf},
    {"heif", WalkHeif}, {"heic", WalkHeic}, {"avif", WalkAvif}, {"qt", WalkQuickTime},
    {"jp2", WalkJp2},   {"j2k", WalkJ2k},
};

}  // namespace

bool WalkedAheadOfInnerHits(StructureWalker walker) {
    return walker == WalkGzip;
}

bool WalkDecodesStreams(StructureWalker walker) {
    return walker == WalkGzip || walker == WalkZlib || walker == WalkBzip2 || walker == WalkXz ||
           walker == WalkLzma || walker == WalkZstd || walker == WalkLz4;
}

const char* StructureName(std::size_t index) {
    // The bound follows the table's length, so callers can count up from 0 until nullptr.
    return index < sizeof kWalkers / sizeof kWalkers[0] ? kWalkers[index].name : nullptr;
}

StructureWalker FindStructureWalker(const char* name) {
    for (const NamedWalker& entry : kWalkers) {
        // The match is exact and case-sensitive, and name must not be null. The first match wins,
        // so a repeated name would hide the later row.
        if (std::strcmp(entry.name, name) == 0) return entry.walker;
    }
    return nullptr;
}

}  // namespace vantrelo
