// Texts taken from the file system or the catalogue (paths, extensions, the command line)
// are bytes; XML takes only characters, and not every one. What cannot go into an XML
// document as it is gets percent-escaped, and the text is marked so.
#pragma once

#include <string>

namespace vantrelo {

// text as it may stand in XML: unchanged when it is UTF-8 holding only characters that
// XML 1.0 allows; otherwise every byte outside such characters, and every '%', becomes
// %XX (upper-case hex), so that the bytes can be had back exactly, and escaped is set.
std::string XmlSafeText(const std::string& text, bool& escaped);

}  // namespace vantrelo
