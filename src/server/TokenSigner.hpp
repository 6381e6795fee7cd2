#pragma once
// Signed, expiring tokens: base64url(JSON claims) "." base64url(HMAC-SHA256).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/Error.hpp"
#include "protocol/Value.hpp"

namespace server {

/// Issues and checks tokens with one secret key.
class TokenSigner {
  public:
    /// `secret` is the raw key (at least 32 bytes).
    explicit TokenSigner(std::string secret);
    /// A token carrying `claims` plus "kind" and an expiry `ttlSeconds` from now.
    std::string Issue(std::string_view kind, protocol::Value claims, std::int64_t ttlSeconds) const;
    /// The claims of a valid token of `kind`, or invalid_token / token_expired.
    std::variant<protocol::Value, protocol::Error> Verify(std::string_view token,
                                                          std::string_view kind) const;
    /// A keyed digest of `text` (used to derive stable ids), hex-encoded.
    std::string KeyedDigest(std::string_view text) const;

  private:
    std::string Mac(std::string_view data) const;
    std::string secret_;
};

/// Reads the secret from `path`, creating it with 32 random bytes and mode 0600 if missing.
std::string LoadOrCreateSecret(const std::string& path);
/// `bytes` as lower-case hex.
std::string HexEncode(std::string_view bytes);
/// `bytes` random bytes from the system generator, hex-encoded.
std::string RandomHex(std::size_t bytes);

}  // namespace server
