/*
 * Builds and checks tokens whose MAC covers the encoded body text, so the JSON never has to be
 * written the same way twice. Issue signs with the current key. Verify decodes both halves,
 * chooses the keys to try, compares MACs, and only then looks at kind and expiry. Both keys are
 * set in the constructor, and no method here changes them later. The free functions at the end
 * supply secrets, as random hex text kept in a file.
 */
#include "server/TokenSigner.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace server {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Writes no '=' padding; leftover bits are filled with zeros on the right. The byte 0xFF gives 63
// ('_'), then its last two bits as 110000 = 48 ('w'), so "_w".
std::string Base64Url(std::string_view in) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : in) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 63];
        }
    }
    if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 63];
    return out;
}

// Accepts exactly what Base64Url writes: "_w" decodes to 0xFF, while "_x" (49 = 110001) leaves a
// set bit over and is refused. Empty input gives an empty string, not a failure.
std::optional<std::string> FromBase64Url(std::string_view in) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : in) {
        // The length 64 keeps the array's closing NUL out of the search, so a NUL in the input is
        // refused.
        const char* at = std::char_traits<char>::find(kAlphabet, 64, c);
        if (!at) return std::nullopt;
        buffer = (buffer << 6) | std::uint32_t(at - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xff);
        }
    }
    // One spelling per byte string: no dangling character, no set bits left over.
    if (bits >= 6 || (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

std::int64_t NowSeconds() {
    return protocol::NowMicros() / 1000000;
}

}  // namespace

std::string HexEncode(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The id is 4 bytes of a MAC over a fixed text, as 8 hex digits. The same secret gives the same id
// after a restart, so earlier tokens still find their key.
TokenSigner::Key TokenSigner::MakeKey(std::string secret) {
    if (secret.size() < 32) throw std::runtime_error("token secret shorter than 32 bytes");
    Key key{std::move(secret), ""};
    // Names the key without revealing it.
    key.id = HexEncode(Mac(key, "key id")).substr(0, 8);
    return key;
}

TokenSigner::TokenSigner(std::string secret, std::optional<std::string> previous)
    : current_(MakeKey(std::move(secret))) {
    if (previous) previous_ = MakeKey(std::move(*previous));
    // KeyNamed tries the current key first, so a previous key with an equal id could never be
    // found.
    if (previous_ && previous_->id == current_.id)
        throw std::runtime_error("the previous token secret is the current one");
    // OpenSSL loads its configuration on first use; left to the first token check on a reader
    // thread, the error state made there outlives OpenSSL's own clean-up at exit.
    if (OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) != 1)
        throw std::runtime_error("OpenSSL could not be initialised");
}

// Returns the raw 32 bytes of HMAC-SHA256; callers encode them as they need.
std::string TokenSigner::Mac(const Key& key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.secret.data(), int(key.secret.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
    return std::string(reinterpret_cast<char*>(digest), length);
}

// The pointer leads into this signer and must not outlive it; null means an unknown id.
const TokenSigner::Key* TokenSigner::KeyNamed(std::string_view id) const {
    if (id == current_.id) return &current_;
    if (previous_ && id == previous_->id) return &*previous_;
    return nullptr;
}

std::optional<std::string> TokenSigner::PreviousKeyId() const {
    if (!previous_) return std::nullopt;
    return previous_->id;
}

std::string TokenSigner::Issue(std::string_view kind, protocol::Value claims,
                               std::int64_t ttlSeconds) const {
    // These three fields replace claims of the same name from the caller.
    claims["kind"] = kind;
    claims["kid"] = current_.id;
    claims["exp"] = NowSeconds() + ttlSeconds;
    std::string body = Base64Url(claims.dump());
    return body + "." + Base64Url(Mac(current_, body));
}

std::variant<protocol::Value, protocol::Error> TokenSigner::Verify(std::string_view token,
                                                                   std::string_view kind) const {
    protocol::Error invalid{protocol::codes::kInvalidToken, "token is not valid"};
    auto dot = token.find('.');
    // The length is checked before any decoding or parsing. A second dot needs no check here: it
    // falls in the MAC half, where the decoder refuses it.
    if (dot == std::string_view::npos || token.size() > 4096) return invalid;
    auto body = token.substr(0, dot);
    auto mac = FromBase64Url(token.substr(dot + 1));
    auto text = FromBase64Url(body);
    if (!mac || !text) return invalid;
    // With exceptions off, malformed JSON yields a discarded value, which the object check turns
    // away.
    auto claims = protocol::Value::parse(*text, nullptr, false);
    if (!claims.is_object()) return invalid;
    // Tokens from before key ids were signed with whichever key was current then.
    std::vector<const Key*> keys;
    // Nothing is proven yet, so "kid" only chooses which key to try. An unknown or non-string id
    // leaves a null entry, and the token ends as invalid.
    if (auto it = claims.find("kid"); it != claims.end())
        keys.push_back(it->is_string() ? KeyNamed(it->get<std::string>()) : nullptr);
    else
        keys = {&current_, previous_ ? &*previous_ : nullptr};
    const Key* signer = nullptr;
    for (const Key* key : keys) {
        if (!key) continue;
        std::string expected = Mac(*key, body);
        // The sizes must match first, because CRYPTO_memcmp reads that many bytes from both sides.
        // It takes the same time wherever they differ.
        if (mac->size() == expected.size() &&
            CRYPTO_memcmp(mac->data(), expected.data(), expected.size()) == 0) {
            signer = key;
            break;
        }
    }
    if (!signer) return invalid;
    if (!claims.contains("kind") || claims["kind"] != kind || !claims.contains("exp") ||
        !claims["exp"].is_number_integer())
        return invalid;
    // Comes after the MAC and kind checks, so only a properly signed token is reported as expired.
    // With "exp" 1000 it passes at 999 and fails at 1000.
    if (claims["exp"].get<std::int64_t>() <= NowSeconds())
        return protocol::Error{protocol::codes::kTokenExpired, "token has expired"};
    // Fills in the id for tokens that carried none.
    claims["kid"] = signer->id;
    return claims;
}

std::string TokenSigner::KeyedDigest(std::string_view text) const {
    return HexEncode(Mac(current_, text));
}

std::optional<std::string> TokenSigner::KeyedDigest(std::string_view text,
                                                    std::string_view keyId) const {
    const Key* key = KeyNamed(keyId);
    if (!key) return std::nullopt;
    return HexEncode(Mac(*key, text));
}

std::string RandomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), int(bytes)) != 1)
        throw std::runtime_error("system random generator failed");
    return HexEncode(raw);
}

std::string LoadOrCreateSecret(const std::string& path) {
    // O_EXCL makes one creator win when several start together. When the open fails, for an
    // existing file or another reason, ReadSecret takes over and reports what it cannot read.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        std::string secret = RandomHex(32);
        // The secret reaches the disk before it is used; otherwise a crash could lose the key of
        // tokens already issued.
        bool ok =
            ::write(fd, secret.data(), secret.size()) == ssize_t(secret.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) throw std::runtime_error("cannot write secret file " + path);
        return secret;
    }
    return ReadSecret(path);
}

std::string ReadSecret(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read secret file " + path);
    std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    // Checked after line ends are trimmed, so they do not count towards the 32 bytes.
    if (secret.size() < 32)
        throw std::runtime_error("secret file " + path + " holds under 32 bytes");
    return secret;
}

}  // namespace server
