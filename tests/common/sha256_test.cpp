/*
 * Checks the SHA-256 class against known digests, both through the one-call form and through
 * repeated updates closed by a finish. Two small helpers build the long inputs, and every digest
 * is compared as lower-case hex. A last test uses one object for two messages in a row.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/sha256.h"

namespace {

std::string Repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// 768 bytes holding each byte value three times, zero bytes included; that is exactly 12 blocks,
// so the padding needs a block of its own.
std::string AllBytesThrice() {
    std::string text;
    for (int i = 0; i < 3 * 256; ++i) text.push_back(static_cast<char>(i & 255));
    return text;
}

// Digests from the standard's examples and from sha256sum, fed whole and in pieces of every size
// around the 64-byte block (the padding's edge cases: 55, 56 and 64 bytes left over).
TEST(Sha256, GivesTheStandardDigestsFedWholeOrInPieces) {
    struct Case {
        std::string text;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {Repeated("a", 1000000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {AllBytesThrice(), "f3a25aa93aa2fbba28d79260535bbd6a5eb0fc1c24a8b0f04e12b484c1dfe363"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(CSha256::Hex(CSha256::Of(c.text)), c.hex);
        // A piece size that doesn't divide the text leaves a shorter last piece, because substr
        // stops at the end. The empty text never enters the inner loop, so Finish runs on an
        // untouched object.
        for (const size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 1000u}) {
            CSha256 sha;
            for (size_t at = 0; at < c.text.size(); at += piece) sha.Update(c.text.substr(at, piece));
            EXPECT_EQ(CSha256::Hex(sha.Finish()), c.hex) << "pieces of " << piece;
        }
    }
}

// Finish must put the state back to the start; otherwise the second digest would also depend on
// "something else".
TEST(Sha256, StartsAgainAfterFinish) {
    CSha256 sha;
    sha.Update("something else");
    sha.Finish();
    sha.Update("abc");
    EXPECT_EQ(CSha256::Hex(sha.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
