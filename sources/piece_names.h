// The names of a container's files: where a piece lies beside the one given, and how the
// numbered pieces of a split image and the segments of an E01 follow each other.
#pragma once

#include <string>

namespace vantrelo {

// The last part of a path, after its last separator.
std::u16string FileNameOf(const std::u16string& path);
// The path up to and with its last separator; empty for a bare name.
std::u16string FolderOf(const std::u16string& path);
// name as a container names it, found beside the file at path (name itself when absolute).
std::u16string Beside(const std::u16string& path, const std::u16string& name);
// The bytes of a path, for messages and the libraries.
std::string PathText(const std::u16string& path);
std::u16string PathOfText(const std::string& text);

// Whether name is the first piece of a split image: it ends in a dot and a number that is
// 0 or 1 in two or more digits (.000, .001, .01) or in two or more a's (.aa, .aaa).
bool IsFirstSplitPiece(const std::u16string& name);
// The name of the piece after name: .001 -> .002, .009 -> .010, .aa -> .ab, .az -> .ba;
// false after the last the width holds (.999, .zz).
bool NextSplitPiece(const std::u16string& name, std::u16string& next);

// The segment after an E01's segment name: .E01 ... .E99, then .EAA ... .EZZ, .FAA, ...
// (the case of the letters kept); false when name is no segment name or the last.
bool NextEwfSegment(const std::u16string& name, std::u16string& next);

}  // namespace vantrelo
