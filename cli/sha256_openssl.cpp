/*
 * Hashes through one OpenSSL context that is reused from digest to digest, with the started flag
 * telling Update when to initialise it again.
 */
#include <openssl/evp.h>

#include "cli/sha256.h"

namespace vantrelo {

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    bool started = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(state_->context);
}

void Sha256::Update(const std::uint8_t* data, std::size_t count) {
    if (!state_->started) {
        EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr);
        state_->started = true;
    }
    EVP_DigestUpdate(state_->context, data, count);
    count_ += count;
}

std::string Sha256::HexDigest() {
    // Without any bytes the context is still uninitialised; an empty Update starts it, so the
    // result is the digest of empty input.
    if (!state_->started) Update(nullptr, 0);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, digest, &length);
    state_->started = false;
    count_ = 0;
    return HexText(digest, length);
}

}  // namespace vantrelo
