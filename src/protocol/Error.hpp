#pragma once
// Error codes of the wire protocol; docs/protocol.md lists when each is sent.
#include <cstdint>
#include <string>

namespace protocol {

/// An error a request can end with: a stable code and a human-readable message.
struct Error {
    std::string code;
    std::string message;
    /// With `rate_limited`: how long to wait before trying again; 0 otherwise.
    std::int64_t retryAfterMs = 0;
    friend bool operator==(const Error&, const Error&) = default;
};

/// Stable error codes.
namespace codes {
inline constexpr const char* kBadRequest = "bad_request";
inline constexpr const char* kUnknownOp = "unknown_op";
inline constexpr const char* kInvalidPath = "invalid_path";
inline constexpr const char* kInvalidArgument = "invalid_argument";
inline constexpr const char* kTooLarge = "too_large";
inline constexpr const char* kNotFound = "not_found";
inline constexpr const char* kConflict = "conflict";
inline constexpr const char* kUnauthenticated = "unauthenticated";
inline constexpr const char* kInvalidToken = "invalid_token";
inline constexpr const char* kTokenExpired = "token_expired";
inline constexpr const char* kInvalidCredentials = "invalid_credentials";
inline constexpr const char* kAlreadyExists = "already_exists";
inline constexpr const char* kPermissionDenied = "permission_denied";
inline constexpr const char* kLimitExceeded = "limit_exceeded";
inline constexpr const char* kRateLimited = "rate_limited";
inline constexpr const char* kQuotaExceeded = "quota_exceeded";
inline constexpr const char* kVersionMismatch = "version_mismatch";
inline constexpr const char* kUnavailable = "unavailable";
inline constexpr const char* kInternal = "internal";
}  // namespace codes

}  // namespace protocol
