// Says how a catalogue value is read when that is not as it is written: cut to its field,
// or not the number its key takes. The value is read as it always was; the user is told.
#pragma once

#include <cstddef>
#include <string>

namespace vantrelo {

// What a key's value has to be.
enum class ValueForm {
    Text,           // any text that fits
    SignatureByte,  // a hexadecimal byte of one or two digits, or -- or nothing
    SizeOffset,     // a distance of one or two decimal digits, or -- or nothing
};

// The note on value, the whole value the file gives for key in section, read into a field
// of width bytes (its NUL among them); empty when it is read as written.
// "[K1] sizeoffset=123 is read as 12: the field holds two digits"
std::string NoteOnValue(const std::string& section, const char* key, const std::string& value,
                        std::size_t width, ValueForm form);

// The note on a section name longer than a kind's name holds; empty when it fits.
std::string NoteOnSectionName(const std::string& section, std::size_t width);

}  // namespace vantrelo
