// Text between the engine's 8-bit strings and the wide Win32 calls.
#pragma once

#include <string>

namespace vantrelo {

// UTF-8 text (the engine's own texts, paths shown to the user), widened.
std::wstring WideFromUtf8(const char* text);

// A catalogue's text: UTF-8 when it is valid UTF-8, else the ANSI code page in which a
// catalogue saved by an older editor is written.
std::wstring WideFromCatalogueText(const char* text);

// Wide text (a path from the command line) as UTF-8, the form the catalogue reader takes.
std::string Utf8FromWide(const std::wstring& text);

}  // namespace vantrelo
