/*
 * Converts text in two passes, one to measure and one to fill, with an empty result on failure.
 */
#include <windows.h>

#include "win32/win32_text.h"

namespace vantrelo {
namespace {

std::wstring Widen(UINT codePage, DWORD flags, const char* text) {
    int units = MultiByteToWideChar(codePage, flags, text, -1, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(codePage, flags, text, -1, wide.data(), units);
    // The count includes the terminator: "ab" measures 3 and is cut to 2.
    wide.resize(static_cast<std::size_t>(units - 1));
    return wide;
}

}  // namespace

std::wstring WideFromUtf8(const char* text) {
    return Widen(CP_UTF8, 0, text);
}

std::wstring WideFromCatalogueText(const char* text) {
    if (text[0] == '\0') return {};
    // Strict decoding fails on a stray byte such as 0xE9, and the empty result selects the ANSI
    // page; empty input has already returned.
    std::wstring wide = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    return wide.empty() ? Widen(CP_ACP, 0, text) : wide;
}

std::string Utf8FromWide(const std::wstring& text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // 0 is a failure, 1 the terminator alone.
    if (bytes <= 1) return {};
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), bytes, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(bytes - 1));
    return narrow;
}

}  // namespace vantrelo
