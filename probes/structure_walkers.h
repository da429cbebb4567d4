// The structure walkers: each follows one format from a hit to the embedded file's real last
// byte. A catalogue section names one with its `structure` key; the registry below is the
// one list of them.
#pragma once

#include <cstddef>

#include "probes/walk_reader.h"

namespace vantrelo {

using StructureWalker = WalkResult (*)(WalkReader& reader);

WalkResult WalkJpeg(WalkReader& reader);
WalkResult WalkPng(WalkReader& reader);
WalkResult WalkGif(WalkReader& reader);
WalkResult WalkBmp(WalkReader& reader);
WalkResult WalkPcx(WalkReader& reader);
WalkResult WalkTga(WalkReader& reader);
WalkResult WalkTgaWithId(WalkReader& reader);  // a Targa whose ID field is not empty
WalkResult WalkTiff(WalkReader& reader);
WalkResult WalkDds(WalkReader& reader);
WalkResult WalkRiff(WalkReader& reader);
WalkResult WalkOgg(WalkReader& reader);
WalkResult WalkAu(WalkReader& reader);
WalkResult WalkAiff(WalkReader& reader);
WalkResult WalkAsf(WalkReader& reader);
WalkResult WalkWma(WalkReader& reader);  // an ASF file without a video stream
WalkResult WalkWmv(WalkReader& reader);  // an ASF file with one
WalkResult WalkVoc(WalkReader& reader);
WalkResult WalkMidi(WalkReader& reader);
WalkResult WalkMp3(WalkReader& reader);
WalkResult WalkXm(WalkReader& reader);
WalkResult WalkSmacker(WalkReader& reader);
WalkResult WalkBink(WalkReader& reader);
WalkResult WalkWebp(WalkReader& reader);
WalkResult WalkZip(WalkReader& reader);
WalkResult WalkPdf(WalkReader& reader);
WalkResult WalkIsoMedia(WalkReader& reader);  // any ISO base media file
WalkResult WalkMp4(WalkReader& reader);       // one whose brand is none of those below
WalkResult WalkM4a(WalkReader& reader);       // an iTunes sound or audiobook
WalkResult WalkMov(WalkReader& reader);       // a QuickTime movie
WalkResult Walk3gp(WalkReader& reader);       // a 3GPP or 3GPP2 file
WalkResult WalkFlac(WalkReader& reader);
WalkResult WalkMatroska(WalkReader& reader);  // any EBML document with a segment
WalkResult WalkMkv(WalkReader& reader);       // of document type matroska
WalkResult WalkWebm(WalkReader& reader);      // of document type webm
WalkResult WalkPsd(WalkReader& reader);  // psd and psb
WalkResult WalkIco(WalkReader& reader);  // ico and cur
WalkResult WalkIt(WalkReader& reader);
WalkResult WalkSqlite(WalkReader& reader);
WalkResult Walk7z(WalkReader& reader);
WalkResult WalkOle(WalkReader& reader);    // OLE compound files: doc, xls, ppt, msi, msg...
WalkResult WalkRar(WalkReader& reader);    // RAR 1.5 to 4 and RAR 5
WalkResult WalkElf(WalkReader& reader);    // programs, libraries, objects, core dumps
WalkResult WalkPe(WalkReader& reader);     // exe, dll, sys, efi
WalkResult WalkSfnt(WalkReader& reader);   // TrueType and OpenType fonts
WalkResult WalkTtc(WalkReader& reader);    // font collections
WalkResult WalkWoff(WalkReader& reader);
WalkResult WalkWoff2(WalkReader& reader);
WalkResult WalkCab(WalkReader& reader);
WalkResult WalkChm(WalkReader& reader);
WalkResult WalkIcns(WalkReader& reader);
WalkResult WalkLnk(WalkReader& reader);
// Compressed streams, each decoded whole to find its end.
WalkResult WalkGzip(WalkReader& reader);
WalkResult WalkZlib(WalkReader& reader);
WalkResult WalkBzip2(WalkReader& reader);
WalkResult WalkXz(WalkReader& reader);
WalkResult WalkLzma(WalkReader& reader);
WalkResult WalkZstd(WalkReader& reader);
WalkResult WalkLz4(WalkReader& reader);
WalkResult WalkMpegTs(WalkReader& reader);     // 188-byte packets, or 192 with their times
WalkResult WalkMpegPs(WalkReader& reader);     // MPEG-1 and MPEG-2 program streams
WalkResult WalkFlv(WalkReader& reader);
WalkResult WalkSwf(WalkReader& reader);        // plain, zlib and LZMA
WalkResult WalkHeif(WalkReader& reader);       // ISO media of the HEIF and AVIF brands
WalkResult WalkHeic(WalkReader& reader);       // those of them that are no AVIF
WalkResult WalkAvif(WalkReader& reader);
WalkResult WalkQuickTime(WalkReader& reader);  // a QuickTime movie without a file type box
WalkResult WalkJp2(WalkReader& reader);        // JPEG 2000 files of boxes: jp2, jpx
WalkResult WalkJ2k(WalkReader& reader);        // a bare JPEG 2000 codestream
// From the file's first byte, though the tags these modules are known by lie inside them.
WalkResult WalkS3m(WalkReader& reader);
WalkResult WalkMod(WalkReader& reader);

// Whether a kind of walker's hits may be sized ahead of the scan even where the kind passes
// over hits inside its own files: gzip's, whose stray hits inside a stream are refused in a
// few bytes and whose decoder takes little memory, and which walks one member ahead.
bool WalkedAheadOfInnerHits(StructureWalker walker);
// Whether a walk of this kind decodes its file's data to find its end, and so may run long
// on a large file (the compressed streams' walks).
bool WalkDecodesStreams(StructureWalker walker);

// The walker of that name (lower case, as the catalogue writes it), or nullptr.
StructureWalker FindStructureWalker(const char* name);

// The name of walker index in registry order; nullptr past the last.
const char* StructureName(std::size_t index);

}  // namespace vantrelo
