#pragma once
// The address --listen names: "127.0.0.1:8780", "[::1]:8780" or "localhost:8780".
#include <string>

#include "server/Net.hpp"

namespace server {

/// The endpoint of `text` (HOST:PORT, an IPv6 host in brackets or up to the last colon, a
/// name resolved to its first address); throws std::invalid_argument saying what is wrong.
tcp::endpoint ParseListenAddress(const std::string& text);

}  // namespace server
