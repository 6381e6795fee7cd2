#pragma once
// Why a server address is not used, in English; the game shows each through its catalogue,
// which collects every string of this file.
namespace services::url_errors {

inline constexpr const char* kScheme = "the server address must start with ws:// or wss://";
inline constexpr const char* kPath = "the server address has no path";
inline constexpr const char* kPort = "the server port must be a number from 1 to 65535";
inline constexpr const char* kHost = "the server address has no host";

}  // namespace services::url_errors
