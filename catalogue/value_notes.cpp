/*
 * Compares a catalogue value as the file writes it with what a field of a given width makes of it,
 * and words the difference for the user. Text can differ only by being cut. The two number forms
 * are also run through the signature parsers on the cut text, so that a note quotes the number
 * those parsers give. An empty result means there is nothing to tell.
 */
#include "catalogue/value_notes.h"

#include <cstdint>
#include <cstdio>

#include "catalogue/compile_signature.h"

namespace vantrelo {
namespace {

// A value as a note shows it: a long one by its start and its length.
std::string Shown(const std::string& value) {
    constexpr std::size_t kShownAtMost = 32;
    // A value of 40 characters shows as its first 24 and "... (40 characters)"; one of up to 32
    // shows whole.
    if (value.size() <= kShownAtMost) return value;
    return value.substr(0, 24) + "... (" + std::to_string(value.size()) + " characters)";
}

// Empty text fails, so that a lone "-" does not pass for a negative number in NoteOnValue.
bool AllOf(const std::string& text, bool (*test)(char)) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!test(c)) return false;
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string Characters(std::size_t count, const char* what) {
    static const char* const kWords[] = {"no",   "one", "two",   "three", "four",
                                         "five", "six", "seven", "eight", "nine"};
    const std::string number = count < 10 ? kWords[count] : std::to_string(count);
    return number + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

std::string NoteOnValue(const std::string& section, const char* key, const std::string& value,
                        std::size_t width, ValueForm form) {
    // One byte of the field goes to the NUL. width must be at least 1, or this wraps.
    const std::size_t room = width - 1;
    const std::string written = "[" + section + "] " + key + "=" + Shown(value);
    const bool cut = value.size() > room;
    const std::string kept = value.substr(0, room);
    if (form == ValueForm::Text) {
        if (!cut) return {};
        return written + " is cut to its first " + Characters(room, "character") +
               ": the field holds no more";
    }
    if (value.empty() || value == "--") return {};
    if (form == ValueForm::SignatureByte) {
        // Tested on the whole value, not the cut one: 4F2 has good digits but too many, 4G has a
        // wrong one, and the note gives a different reason for each.
        const bool digits = AllOf(value, IsHexDigit);
        if (!cut && digits) return {};
        std::uint8_t byte = 0;
        ParseSignatureByte(kept.c_str(), &byte);
        char read[3];
        std::snprintf(read, sizeof read, "%02X", byte);
        return written + " is read as the byte " + read +
               (digits ? ": the field holds " + Characters(room, "hexadecimal digit")
                       : std::string(": it is no hexadecimal byte (00 to FF)"));
    }
    const bool digits = AllOf(value, IsDigit);
    if (!cut && digits) return {};
    const std::string read = std::to_string(ParseSizeOffset(kept.c_str()));
    // With width 3, -5 fits and gets the note on wrapping, while -12 is cut to -1 and gets the
    // note on the field's size. A lone "-" is reported as no decimal number.
    const bool negative = value[0] == '-' && AllOf(value.substr(1), IsDigit);
    if (digits || (negative && cut)) {
        return written + " is read as " + read + ": the field holds " +
               Characters(room, digits ? "digit" : "character");
    }
    if (negative) return written + " is read as " + read + ": a distance below 0 wraps around";
    return written + " is read as " + read + ": it is no decimal number";
}

std::string NoteOnSectionName(const std::string& section, std::size_t width) {
    const std::size_t room = width - 1;
    if (section.size() <= room) return {};
    // Appended piece by piece: the cross compiler warns falsely of "[" + a string.
    std::string note = "[";
    note += Shown(section);
    note += "] is read as [";
    note.append(section, 0, room);
    note += "]: a kind's name holds ";
    note += Characters(room, "character");
    return note;
}

}  // namespace vantrelo
