// The reports' SHA-256 (OpenSSL on Linux, CNG on Windows) against the standard's examples,
// with the bytes given in pieces of every size the copy can give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/sha256.h"

namespace vantrelo::testing {
namespace {

TEST(Sha256Test, GivesTheStandardDigestsPieceByPieceAndStartsAfreshAfterEach) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    Sha256 hash;  // one for all, as the reports use one for every file
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 10));
        for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{65535}}) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text.data());
            for (std::size_t at = 0; at < c.text.size(); at += piece) {
                hash.Update(bytes + at, std::min(piece, c.text.size() - at));
            }
            EXPECT_EQ(hash.Count(), c.text.size());
            EXPECT_EQ(hash.HexDigest(), c.digest);
            EXPECT_EQ(hash.Count(), 0u);
        }
    }
}

}  // namespace
}  // namespace vantrelo::testing
