/*
 * Turns a HOST:PORT string into a TCP endpoint, checking the port before the host so that a bad
 * port fails without a name lookup.
 */
#include "server/ListenAddress.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace server {
namespace {

// Decimal digits only: "0x10" or "80abc" is no port (stoi would read 0 or 80 of them).
unsigned short ParsePort(const std::string& text, const std::string& whole) {
    // The limit of five digits keeps std::stoi from overflowing: "99999" gets as far as the range
    // check, "100000" is refused here.
    const bool digits =
        !text.empty() && text.size() <= 5 &&
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!digits || std::stoi(text) > 65535)
        throw std::invalid_argument("--listen " + whole + ": the port must be 0 to 65535");
    return static_cast<unsigned short>(std::stoi(text));
}

// A literal address is taken as it is; other text goes to the resolver, which blocks the caller
// until it answers. The local context is never run, as a synchronous resolve does not need it.
net::ip::address ResolveHost(const std::string& host, const std::string& whole) {
    beast::error_code ec;
    auto address = net::ip::make_address(host, ec);
    if (!ec) return address;
    net::io_context context;
    tcp::resolver resolver(context);
    auto results = resolver.resolve(host, "", tcp::resolver::numeric_service, ec);
    if (ec || results.empty())
        throw std::invalid_argument("--listen " + whole + ": unknown host " + host);
    return results.begin()->endpoint().address();
}

}  // namespace

tcp::endpoint ParseListenAddress(const std::string& text) {
    const auto colon = text.rfind(':');
    // A colon in front, as in ":8780", means an empty host and is refused too.
    if (colon == std::string::npos || colon == 0)
        throw std::invalid_argument("--listen " + text + ": expected HOST:PORT");
    std::string host = text.substr(0, colon);
    // "[::1]:8780"; "::1:8780" still reads as before, up to the last colon.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const unsigned short port = ParsePort(text.substr(colon + 1), text);
    return tcp::endpoint(ResolveHost(host, text), port);
}

}  // namespace server
