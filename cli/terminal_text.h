// Catalogue texts are shared between users: before one reaches a terminal, its control
// characters (which could move the cursor, retitle the window or worse) become '?'.
#pragma once

#include <string>

namespace vantrelo {

// text with every C0 and C1 control character and DEL replaced by '?'; the rest, valid
// UTF-8 or not, is kept.
std::string TerminalSafe(const std::string& text);

}  // namespace vantrelo
