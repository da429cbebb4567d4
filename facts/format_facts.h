// The readers of each format's facts, one group of formats to a file; ReadFileFacts
// (file_facts.cpp) picks the reader by the file's first bytes. Each fills what its format
// stores and leaves the rest as it is; a field that does not hold leaves that fact unknown.
#pragma once

#include <cstdint>

#include "facts/fact_reader.h"
#include "facts/file_facts.h"

namespace vantrelo {

// Pictures (picture_facts.cpp).
void JpegFacts(FactReader& file, FileFacts& facts);
void PngFacts(FactReader& file, FileFacts& facts);
void GifFacts(FactReader& file, FileFacts& facts);
void BmpFacts(FactReader& file, FileFacts& facts);
void TiffFacts(FactReader& file, FileFacts& facts);
void WebpFacts(FactReader& file, FileFacts& facts);
void PsdFacts(FactReader& file, FileFacts& facts);
void DdsFacts(FactReader& file, FileFacts& facts);
void TgaFacts(FactReader& file, FileFacts& facts);
void PcxFacts(FactReader& file, FileFacts& facts);

// The TIFF structure at [start, start + length) of the file (a TIFF file, or the EXIF block
// of a JPEG or PNG): its date, and with pictureSize its first image's size (tiff_fields.cpp).
void TiffFieldFacts(FactReader& file, std::uint64_t start, std::uint64_t length, bool pictureSize,
                    FileFacts& facts);

// Sound (sound_facts.cpp).
void RiffFacts(FactReader& file, FileFacts& facts);  // WAVE, RIFX WAVE and AVI
void Mp3Facts(FactReader& file, FileFacts& facts);
void OggFacts(FactReader& file, FileFacts& facts);
void FlacFacts(FactReader& file, FileFacts& facts);
void AiffFacts(FactReader& file, FileFacts& facts);
void AuFacts(FactReader& file, FileFacts& facts);
void AsfFacts(FactReader& file, FileFacts& facts);

// Movies (movie_facts.cpp).
void IsoMediaFacts(FactReader& file, FileFacts& facts);
void MatroskaFacts(FactReader& file, FileFacts& facts);

// Documents and archives (document_facts.cpp, ole_facts.cpp).
void GzipFacts(FactReader& file, FileFacts& facts);
void ZipFacts(FactReader& file, FileFacts& facts);
void PdfFacts(FactReader& file, FileFacts& facts);
void OleFacts(FactReader& file, FileFacts& facts);

// Text of a file's own, as UTF-8: from Latin-1 (gzip, PDF's own encoding, near enough),
// from Windows-1252, from UTF-16 of either order. Control characters are dropped, and the
// text is cut at kMostOwnNameBytes.
inline constexpr std::size_t kMostOwnNameBytes = 1024;
std::string TextFromLatin1(const std::uint8_t* bytes, std::size_t count);
std::string TextFromWindows1252(const std::uint8_t* bytes, std::size_t count);
std::string TextFromUtf16(const std::uint8_t* bytes, std::size_t count, bool bigEndian);
// UTF-8 kept where it is valid; a file's bytes that are not are read as Latin-1.
std::string TextFromUtf8(const std::uint8_t* bytes, std::size_t count);

}  // namespace vantrelo
