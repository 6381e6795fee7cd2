#pragma once
// The address of the service as the player gives it: ws://host[:port] or wss://host[:port].
#include <optional>
#include <string>

#include "services/ServiceConnection.hpp"

namespace services {

/// Where the game looks for the service when nothing else is said.
inline constexpr const char* kDefaultServiceUrl = "ws://127.0.0.1:8780";

/// The connection options of `url`; none, with the reason in `error`, for anything but
/// ws:// or wss:// with a host and an optional port (default 80 and 443) and no path.
std::optional<ConnectionOptions> ParseServiceUrl(const std::string& url, std::string& error);

}  // namespace services
