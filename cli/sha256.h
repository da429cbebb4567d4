// SHA-256 of bytes given piece by piece, for the reports' hash of each file written:
// OpenSSL's libcrypto on Linux, the system's CNG (bcrypt) on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vantrelo {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const std::uint8_t* data, std::size_t count);
    // The digest of the bytes since the start or the last digest, as 64 lower-case hex
    // digits; the next Update starts a new one.
    std::string HexDigest();
    // The bytes given since the start or the last digest.
    std::uint64_t Count() const { return count_; }

  private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint64_t count_ = 0;
};

// Bytes as lower-case hex digits, two per byte.
inline std::string HexText(const unsigned char* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace vantrelo
