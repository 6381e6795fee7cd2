/*
 * Splits a WebSocket address into host, port and TLS flag by cutting pieces off one working
 * string: the scheme, one trailing slash, the port, then IPv6 brackets. The first bad piece sets
 * the error and ends the parse.
 */
#include "services/ServiceUrl.hpp"

#include <charconv>

#include "services/ServiceUrlErrors.hpp"

namespace services {

std::optional<ConnectionOptions> ParseServiceUrl(const std::string& url, std::string& error) {
    ConnectionOptions options;
    std::string rest;
    if (url.rfind("ws://", 0) == 0) {
        rest = url.substr(5);
        options.port = 80;
    } else if (url.rfind("wss://", 0) == 0) {
        rest = url.substr(6);
        options.port = 443;
        options.tls = true;
    } else {
        error = url_errors::kScheme;
        return std::nullopt;
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find('/') != std::string::npos) {
        error = url_errors::kPath;
        return std::nullopt;
    }
    const auto colon = rest.rfind(':');
    const bool bracketed = !rest.empty() && rest.front() == '[';
    // In a bracketed host only a colon right after ']' starts a port: "[::1]:9000" has its last
    // colon at 5 and ']' at 4, while "[::1]" keeps the default port.
    const bool hasPort = colon != std::string::npos && (!bracketed || rest[colon - 1] == ']');
    std::string host = hasPort ? rest.substr(0, colon) : rest;
    if (hasPort) {
        const std::string port = rest.substr(colon + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // Parsing must reach the end of the text, which refuses "80x"; an empty port already fails
        // in ec.
        if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
            error = url_errors::kPort;
            return std::nullopt;
        }
        options.port = static_cast<unsigned short>(value);
    }
    if (bracketed && host.size() > 2 && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) {
        error = url_errors::kHost;
        return std::nullopt;
    }
    options.host = host;
    return options;
}

}  // namespace services
