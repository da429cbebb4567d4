/*
 * Works on paths and file names as text alone, without touching the disk, so a name it yields need
 * not exist. The path helpers split at the last separator and join a container's own name for a
 * piece to the folder of the file given. The sequence helpers look only at the suffix after the
 * last dot and count it up like an odometer, leaving the stem as it was.
 */
#include "sources/piece_names.h"

#include <vector>

#include "core/path_text.h"

namespace vantrelo {
namespace {

bool IsSeparator(char16_t c) {
#ifdef _WIN32
    return c == u'/' || c == u'\\';
#else
    return c == u'/';
#endif
}

bool IsAbsolute(const std::u16string& path) {
    if (!path.empty() && IsSeparator(path[0])) return true;
#ifdef _WIN32
    return path.size() >= 2 && path[1] == u':';
#else
    return false;
#endif
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool IsLower(char16_t c) {
    return c >= u'a' && c <= u'z';
}
bool IsUpper(char16_t c) {
    return c >= u'A' && c <= u'Z';
}

// Where the part after the last dot of name begins, or npos.
std::size_t SuffixStart(const std::u16string& name) {
    std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot + 1 >= name.size() ? std::u16string::npos : dot + 1;
}

}  // namespace

std::u16string FileNameOf(const std::u16string& path) {
    // i stands one past the character looked at, so the unsigned count can stop at 0 without
    // wrapping.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return path.substr(i);
    }
    return path;
}

std::u16string FolderOf(const std::u16string& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return path.substr(0, i);
    }
    return {};
}

std::u16string Beside(const std::u16string& path, const std::u16string& name) {
    return IsAbsolute(name) ? name : FolderOf(path) + name;
}

std::string PathText(const std::u16string& path) {
    return PathUnitsToString(path.c_str());
}

std::u16string PathOfText(const std::string& text) {
    std::vector<char16_t> units(text.size() + 1);
    if (!BytesToPathUnits(text.c_str(), units.data(), units.size())) return {};
    return units.data();
}

bool IsFirstSplitPiece(const std::u16string& name) {
    const std::size_t start = SuffixStart(name);
    if (start == std::u16string::npos || name.size() - start < 2) return false;
    bool digits = true;
    bool as = true;
    // Both readings are tested in one pass: .001 keeps digits true, .aaa keeps as true, .0a fails
    // both, and .010 fails because a 1 may stand only at the end.
    for (std::size_t i = start; i < name.size(); ++i) {
        const bool last = i + 1 == name.size();
        digits = digits && (name[i] == u'0' || (last && name[i] == u'1'));
        as = as && name[i] == u'a';
    }
    return digits || as;
}

bool NextSplitPiece(const std::u16string& name, std::u16string& next) {
    const std::size_t start = SuffixStart(name);
    if (start == std::u16string::npos) return false;
    next = name;
    // Carries from the right: in .az the z wraps to a and the a before it becomes b, giving .ba. A
    // wrap past the first character ends in false with next already changed, so next counts only
    // on true.
    for (std::size_t i = next.size(); i > start; --i) {
        char16_t& c = next[i - 1];
        if (IsDigit(c)) {
            if (c != u'9') {
                ++c;
                return true;
            }
            c = u'0';
        } else if (IsLower(c)) {
            if (c != u'z') {
                ++c;
                return true;
            }
            c = u'a';
        } else {
            return false;
        }
    }
    return false;
}

bool NextEwfSegment(const std::u16string& name, std::u16string& next) {
    const std::size_t start = SuffixStart(name);
    if (start == std::u16string::npos || name.size() - start != 3) return false;
    next = name;
    char16_t* s = &next[start];
    const bool upper = IsUpper(s[0]);
    if (!upper && !IsLower(s[0])) return false;
    const char16_t a = upper ? u'A' : u'a';
    const char16_t z = upper ? u'Z' : u'z';
    // Two digits count on their own and leave the first letter alone: .E09 gives .E10, .E99 gives
    // .EAA.
    if (IsDigit(s[1]) && IsDigit(s[2])) {
        if (s[1] == u'9' && s[2] == u'9') {
            s[1] = a;
            s[2] = a;
        } else if (s[2] == u'9') {
            ++s[1];
            s[2] = u'0';
        } else {
            ++s[2];
        }
        return true;
    }
    // All three must be letters of the first one's case before any is changed, so .E1A and .EaA
    // are refused. The carry then reaches the first letter too: .EZZ becomes .FAA, and .ZZZ has no
    // successor.
    for (int i = 2; i >= 0; --i) {
        if (s[i] < a || s[i] > z) return false;
    }
    for (int i = 2; i >= 0; --i) {
        if (s[i] != z) {
            ++s[i];
            return true;
        }
        s[i] = a;
    }
    return false;
}

}  // namespace vantrelo
