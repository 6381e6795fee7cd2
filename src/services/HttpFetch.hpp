#pragma once
// One HTTP or HTTPS GET on an I/O context (profile pictures, ad responses and pictures).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

namespace services {

/// Fetches `target` from host:port, over TLS verified for `host` when `tls` is given;
/// `done` gets (status, body) on the context's thread, status 0 when the host cannot be
/// reached or verified, the answer does not arrive in 10 s or its body is longer than
/// `maxBytes`.
void FetchHttp(boost::asio::io_context& ioc, const std::string& host, unsigned short port,
               const std::string& target, std::function<void(int, std::string)> done,
               boost::asio::ssl::context* tls = nullptr, std::size_t maxBytes = 8 * 1024 * 1024);

/// A client TLS context that verifies peers against `caFile` (PEM), or the system's store
/// when it is empty; throws std::exception when the file cannot be read.
boost::asio::ssl::context VerifyingTlsContext(const std::string& caFile);

/// The parts of an "http://host[:port]/target" or "https://host[:port]/target" URL.
struct HttpUrl {
    std::string host;
    unsigned short port = 80;
    std::string target = "/";
    bool tls = false;  ///< https (default port 443)
};
/// Splits `url`; none for any other scheme or a malformed URL.
std::optional<HttpUrl> ParseHttpUrl(std::string_view url);

}  // namespace services
