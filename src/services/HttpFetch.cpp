/*
 * Performs a single GET as a chain of asynchronous steps: resolve, connect, TLS handshake when
 * asked for, write, read. Start sets up the request and limits and runs the chain up to the
 * connection; Exchange does the write and read that plain and TLS streams have in common. A
 * failing step ends the chain with status 0 and an empty body, dropping the error code. The URL
 * parser and the TLS context builder prepare the arguments for such a fetch.
 */
#include "services/HttpFetch.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/ssl.hpp>
#include <charconv>
#include <memory>

namespace services {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// State of one request. The handlers share it through a shared_ptr, which keeps stream, buffer and
// parser alive while an operation is pending.
template <class Stream>
struct Fetch {
    template <class... StreamArgs>
    explicit Fetch(net::io_context& ioc, StreamArgs&... args) : stream(ioc, args...), resolver(ioc) {}
    Stream stream;
    beast::flat_buffer buffer;
    http::request<http::empty_body> request;
    // A parser rather than a plain response, because the body limit is set on the parser.
    http::response_parser<http::string_body> response;
    tcp::resolver resolver;
};

template <class Stream>
void Exchange(const std::shared_ptr<Fetch<Stream>>& f, std::function<void(int, std::string)> done) {
    auto fail = [done](beast::error_code) { done(0, {}); };
    http::async_write(f->stream, f->request, [f, done, fail](beast::error_code ec, std::size_t) {
        if (ec) return fail(ec);
        http::async_read(f->stream, f->buffer, f->response,
                         [f, done, fail](beast::error_code ec, std::size_t) {
                             if (ec) return fail(ec);
                             auto& message = f->response.get();
                             // Whatever status the server sent is passed on, a 404 or a redirect
                             // included; redirects are not followed.
                             done(int(message.result_int()), std::move(message.body()));
                         });
    });
}

template <class Stream, class... StreamArgs>
void Start(net::io_context& ioc, const std::string& host, unsigned short port,
           const std::string& target, std::function<void(int, std::string)> done,
           std::size_t maxBytes, StreamArgs&... args) {
    auto f = std::make_shared<Fetch<Stream>>(ioc, args...);
    f->request = {http::verb::get, target, 11};
    const unsigned short defaultPort = std::is_same_v<Stream, beast::tcp_stream> ? 80 : 443;
    // The Host header names the port only when it differs from the scheme's default: plain HTTP on
    // 8080 sends "host:8080", on 80 just "host".
    f->request.set(http::field::host,
                   port == defaultPort ? host : host + ":" + std::to_string(port));
    f->response.body_limit(maxBytes);
    // Set once for the whole chain, so connect, handshake, write and read share the same ten
    // seconds instead of getting ten each.
    beast::get_lowest_layer(f->stream).expires_after(std::chrono::seconds(10));
    auto fail = [done](beast::error_code) { done(0, {}); };
    f->resolver.async_resolve(
        host, std::to_string(port),
        [f, host, done, fail](beast::error_code ec, tcp::resolver::results_type r) {
            if (ec) return fail(ec);
            beast::get_lowest_layer(f->stream).async_connect(
                r, [f, host, done, fail](beast::error_code ec, const tcp::endpoint&) {
                    if (ec) return fail(ec);
                    // Must be a compile-time choice: a plain tcp_stream has no native_handle or
                    // handshake, so the TLS branch would not compile for it.
                    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
                        Exchange(f, done);
                    } else {
                        beast::error_code notAnAddress;
                        net::ip::make_address(host, notAnAddress);
                        // Server name indication carries DNS names, not address literals, so it is
                        // set only when host does not parse as an address.
                        if (notAnAddress)
                            SSL_set_tlsext_host_name(f->stream.native_handle(), host.c_str());
                        // Has to be in place before the handshake. The context's verify_peer
                        // checks the certificate chain; this callback also ties the certificate to
                        // host.
                        f->stream.set_verify_callback(net::ssl::host_name_verification(host));
                        f->stream.async_handshake(net::ssl::stream_base::client,
                                                  [f, done, fail](beast::error_code ec) {
                                                      if (ec) return fail(ec);
                                                      Exchange(f, done);
                                                  });
                    }
                });
        });
}

}  // namespace

void FetchHttp(net::io_context& ioc, const std::string& host, unsigned short port,
               const std::string& target, std::function<void(int, std::string)> done,
               net::ssl::context* tls, std::size_t maxBytes) {
    if (tls)
        return Start<beast::ssl_stream<beast::tcp_stream>>(ioc, host, port, target,
                                                            std::move(done), maxBytes, *tls);
    Start<beast::tcp_stream>(ioc, host, port, target, std::move(done), maxBytes);
}

net::ssl::context VerifyingTlsContext(const std::string& caFile) {
    net::ssl::context tls(net::ssl::context::tls_client);
    tls.set_verify_mode(net::ssl::verify_peer);
    if (caFile.empty())
        tls.set_default_verify_paths();
    else
        tls.load_verify_file(caFile);
    return tls;
}

std::optional<HttpUrl> ParseHttpUrl(std::string_view url) {
    HttpUrl out;
    if (url.starts_with("https://")) {
        out.tls = true;
        out.port = 443;
        url.remove_prefix(8);
    } else if (url.starts_with("http://")) {
        url.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    // Cutting the authority off first keeps a colon in the path or query from being taken for the
    // port separator.
    const auto end = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, end);
    if (end != std::string_view::npos) {
        std::string_view rest = url.substr(end);
        rest = rest.substr(0, rest.find('#'));  // a fragment is never sent
        // After the scheme, "host:8443?q=1#top" gives port 8443 and target "/?q=1"; "host#top"
        // leaves an empty rest and gives "/".
        out.target = rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
    }
    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        const auto digits = authority.substr(colon + 1);
        unsigned port = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The digits must be consumed to the end, so "80x" and an empty port are refused, as are 0
        // and 70000.
        if (ec != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535)
            return std::nullopt;
        out.port = static_cast<unsigned short>(port);
        authority = authority.substr(0, colon);
    }
    if (authority.empty() || authority.find_first_of("@ ") != std::string_view::npos)
        return std::nullopt;
    out.host = std::string(authority);
    return out;
}

}  // namespace services
