// Tokens name the key that signed them; a signer with a previous key still checks that key's
// tokens, including those from before tokens named their key.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "server/TokenSigner.hpp"

namespace {

using server::TokenSigner;

const std::string kOld(32, 'o'), kNew(32, 'n'), kOther(32, 'x');

// Unpadded base64url. `bits` counts the low bits of `buffer` not yet written; higher ones are
// already out and may be shifted off the top. For "M" (77) the loop writes 77 >> 2 = 19, "T", and
// keeps 2 bits; the last step fills them up with zeros to 16, "Q", giving "TQ".
std::string Base64Url(const std::string& in) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : in) {
        buffer = (buffer << 8) | c;
        for (bits += 8; bits >= 6; bits -= 6) out += alphabet[(buffer >> (bits - 6)) & 63];
    }
    if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 63];
    return out;
}

// A token as signers made them before tokens carried a key id.
std::string TokenWithoutKeyId(const std::string& secret) {
    protocol::Value claims{{"uid", "u1"}, {"kind", "session"}, {"exp", 4102444800}};
    std::string body = Base64Url(claims.dump());
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The MAC covers the encoded text, not the JSON, and is 32 bytes long for SHA-256.
    HMAC(EVP_sha256(), secret.data(), int(secret.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &length);
    return body + "." + Base64Url(std::string(reinterpret_cast<char*>(mac), length));
}

TEST(TokenSigner, ChecksTokensOfTheCurrentAndThePreviousKeyOnly) {
    TokenSigner rotating(kNew, kOld);
    struct Case {
        const char* what;
        std::string token;
        std::optional<std::string> signedBy;  // none: refused
    };
    // Two token forms crossed with three keys. Separate single-key signers issue the tokens, so
    // `rotating` checks none that it made itself.
    const Case cases[] = {
        {"current key", TokenSigner(kNew).Issue("session", {{"uid", "u1"}}, 60), kNew},
        {"previous key", TokenSigner(kOld).Issue("session", {{"uid", "u1"}}, 60), kOld},
        {"another key", TokenSigner(kOther).Issue("session", {{"uid", "u1"}}, 60), std::nullopt},
        {"no key id, current key", TokenWithoutKeyId(kNew), kNew},
        {"no key id, previous key", TokenWithoutKeyId(kOld), kOld},
        {"no key id, another key", TokenWithoutKeyId(kOther), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto verified = rotating.Verify(c.token, "session");
        if (!c.signedBy) {
            // std::get throws on the wrong alternative, so the kind of result is asserted first.
            ASSERT_TRUE(std::holds_alternative<protocol::Error>(verified));
            EXPECT_EQ(std::get<protocol::Error>(verified).code, "invalid_token");
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<protocol::Value>(verified));
        const auto& claims = std::get<protocol::Value>(verified);
        EXPECT_EQ(claims["uid"], "u1");
        // This holds for the tokens without a key id too: Verify() has to report as `kid` the key
        // whose signature matched, which shows here which of its two keys was used.
        EXPECT_EQ(claims["kid"], TokenSigner(*c.signedBy).KeyId());
    }
}

}  // namespace
