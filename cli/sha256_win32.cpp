// windows.h first: bcrypt.h builds on it.
#include <windows.h>

#include <bcrypt.h>

#include "cli/sha256.h"

namespace vantrelo {

// The algorithm handle lives as long as the object, while the hash handle exists only between the
// first Update and the digest that ends it.
struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
}

Sha256::~Sha256() {
    if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
    if (state_->algorithm != nullptr) BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::Update(const std::uint8_t* data, std::size_t count) {
    if (state_->hash == nullptr && state_->algorithm != nullptr) {
        BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0);
    }
    // Added before the loop, which counts the same variable down to zero.
    count_ += count;
    // BCryptHashData takes at most 4 GiB at a time.
    while (count > 0 && state_->hash != nullptr) {
        // Pieces of at most 1 GiB fit a ULONG, so 2.5 GiB goes in as 1, 1 and 0.5.
        const ULONG piece = count > 0x40000000 ? 0x40000000 : static_cast<ULONG>(count);
        BCryptHashData(state_->hash, const_cast<PUCHAR>(data), piece, 0);
        data += piece;
        count -= piece;
    }
}

std::string Sha256::HexDigest() {
    if (state_->hash == nullptr) Update(nullptr, 0);
    unsigned char digest[32] = {};
    if (state_->hash != nullptr) {
        BCryptFinishHash(state_->hash, digest, sizeof digest, 0);
        // A finished hash made without the reusable flag takes no more data; the null handle makes
        // the next Update create another.
        BCryptDestroyHash(state_->hash);
        state_->hash = nullptr;
    }
    count_ = 0;
    return HexText(digest, sizeof digest);
}

}  // namespace vantrelo
