#pragma once
// Signed, expiring tokens: base64url(JSON claims) "." base64url(HMAC-SHA256). The claims
// name the key that signed them ("kid"), so a rotated secret can still check earlier tokens.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/Error.hpp"
#include "protocol/Value.hpp"

namespace server {

/// Issues tokens with the current secret key; checks them with it or with the previous one.
class TokenSigner {
  public:
    /// `secret` and `previous` are raw keys (at least 32 bytes each); `previous` is the key
    /// being rotated out, accepted for checking only.
    explicit TokenSigner(std::string secret, std::optional<std::string> previous = std::nullopt);
    /// A token carrying `claims` plus "kind", "kid" and an expiry `ttlSeconds` from now.
    std::string Issue(std::string_view kind, protocol::Value claims, std::int64_t ttlSeconds) const;
    /// The claims of a valid token of `kind` ("kid" names the key that signed it), or
    /// invalid_token / token_expired.
    std::variant<protocol::Value, protocol::Error> Verify(std::string_view token,
                                                          std::string_view kind) const;
    /// A keyed digest of `text` with the current key, hex-encoded.
    std::string KeyedDigest(std::string_view text) const;
    /// A keyed digest of `text` with the key named `keyId`; none for an unknown key.
    std::optional<std::string> KeyedDigest(std::string_view text, std::string_view keyId) const;
    /// The id of the current key.
    const std::string& KeyId() const { return current_.id; }
    /// The id of the previous key, if one is accepted.
    std::optional<std::string> PreviousKeyId() const;

  private:
    struct Key {
        std::string secret, id;
    };
    static Key MakeKey(std::string secret);
    static std::string Mac(const Key& key, std::string_view data);
    const Key* KeyNamed(std::string_view id) const;
    Key current_;
    std::optional<Key> previous_;
};

/// Reads the secret from `path`; throws when it is missing or short.
std::string ReadSecret(const std::string& path);
/// Reads the secret from `path`, creating it with 32 random bytes and mode 0600 if missing.
std::string LoadOrCreateSecret(const std::string& path);
/// `bytes` as lower-case hex.
std::string HexEncode(std::string_view bytes);
/// `bytes` random bytes from the system generator, hex-encoded.
std::string RandomHex(std::size_t bytes);

}  // namespace server
