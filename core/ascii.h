// ASCII case, the only folding the catalogue's names and the command line know.
#pragma once

namespace vantrelo {

// c with A to Z lowered; every other byte as it is.
constexpr char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

}  // namespace vantrelo
