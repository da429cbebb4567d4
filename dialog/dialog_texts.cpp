/*
 * Formats text in two vsnprintf passes, the first only to measure the length.
 */
#include "dialog/dialog_texts.h"

#include <cstdarg>
#include <cstdio>

namespace vantrelo {

std::string FormatText(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    // The first pass uses up arguments, so the second needs its own copy, taken beforehand.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

}  // namespace vantrelo
