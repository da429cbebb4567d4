/*
 * Holds the table that the loader fills by index, and the two helpers it uses for each entry: one
 * cuts text to a field's width, the other maps a type text to its category.
 */
#include "catalogue/format_table.h"

#include <cstring>

namespace vantrelo {

FormatDefinition FormatTable[kFormatTableCapacity];

FormatCategory CategoryOfType(const char* type) {
    if (std::strcmp(type, "Graphics") == 0) return Graphics;
    if (std::strcmp(type, "Audio") == 0) return Audio;
    if (std::strcmp(type, "Video") == 0) return Video;
    return Other;
}

void CopyIntoField(char* field, std::size_t width, const char* text) {
    std::memset(field, 0, width);
    std::size_t length = std::strlen(text);
    if (length > width - 1) length = width - 1;
    std::memcpy(field, text, length);
}

}  // namespace vantrelo
