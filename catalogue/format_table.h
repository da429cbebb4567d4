// The catalogue's kinds as read: one fixed record of texts per section.
#pragma once

#include <cstddef>

#include "core/format_category.h"

namespace vantrelo {

// Field widths include the terminating NUL.
inline constexpr std::size_t kTypeWidth = 20;
inline constexpr std::size_t kNameWidth = 200;
inline constexpr std::size_t kExtensionWidth = 5;
inline constexpr std::size_t kHeaderWidth = 3;
inline constexpr std::size_t kSizeOffsetWidth = 3;
inline constexpr std::size_t kStructureWidth = 16;
inline constexpr std::size_t kInnerHitsWidth = 8;
inline constexpr std::size_t kSignatureAtWidth = 8;
inline constexpr std::size_t kDetectedWidth = 160;
inline constexpr int kSignatureLength = 10;

// How many sections the loader reads at most, and the table's room for them. A catalogue
// with more says so (LastCatalogueOverflow); up to 50 behave as they always did.
inline constexpr int kMaxCatalogueSections = 256;
inline constexpr int kFormatTableCapacity = kMaxCatalogueSections;

struct FormatDefinition {
    char type[kTypeWidth];
    char name[kNameWidth];
    char extension[kExtensionWidth];
    char header[kSignatureLength][kHeaderWidth];
    char sizeoffset[kSizeOffsetWidth];
    // Optional: the format walker that sizes each hit, and "skip" for a signature that
    // matches inside its own files (every MPEG frame), empty when the section has none.
    char structure[kStructureWidth];
    char innerhits[kInnerHitsWidth];
    // Optional: the extension of the files written when it is not the section name, so that
    // several rows (several signatures of one format) write files of one kind.
    char fileextension[kExtensionWidth];
    // Optional: how far into its files the signature lies (a tracker module's tag), for a
    // kind with a structure walker; empty: at their first byte.
    char signatureat[kSignatureAtWidth];
    // Optional: the extensions a file takes when its walker finds it to be one of them (a
    // ZIP that holds a word-processing document: docx), comma separated; empty: the row's.
    char detected[kDetectedWidth];
};

// Entry i describes list row i; the number in use is the list's row count.
extern FormatDefinition FormatTable[kFormatTableCapacity];

// Exact, case-sensitive comparison of the whole type text.
FormatCategory CategoryOfType(const char* type);

// Copies text into a fixed field: clears the field, then copies at most width - 1 bytes,
// so an over-long value is cut and the field always ends with a NUL.
void CopyIntoField(char* field, std::size_t width, const char* text);

}  // namespace vantrelo
