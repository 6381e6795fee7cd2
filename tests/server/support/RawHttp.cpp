/*
 * Sends one request over a new connection and returns the parsed answer. The GET and POST helpers
 * only build the request; Exchange binds the source address, connects, adds the headers, writes
 * and reads. The upgrade headers are built separately, for a caller to pass to the GET helper.
 */
#include "RawHttp.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>

namespace testsupport {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

http::response<http::string_body> Exchange(unsigned short port,
                                           http::request<http::string_body> req,
                                           const std::map<std::string, std::string>& headers,
                                           const std::string& from) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    // The socket is opened by hand because bind needs an open socket and must come before connect.
    // Port 0 lets the system pick the source port.
    stream.socket().open(tcp::v4());
    stream.socket().bind(tcp::endpoint(net::ip::make_address(from), 0));
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    // Set after Host, so a caller's own Host entry replaces the default one.
    for (const auto& [name, value] : headers) req.set(name, value);
    // Derives Content-Length from the body, so it has to follow the last change to the request.
    req.prepare_payload();
    http::write(stream, req);
    // Shared by both reads: reading the header may already pull in part of the body, which the
    // second read takes from here.
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // An upgrade answer has no body; read only its header then.
    http::read_header(stream, buffer, parser);
    // After a 101 answer the connection stays open for another protocol, so waiting for a body
    // could block.
    if (parser.get().result() != http::status::switching_protocols)
        http::read(stream, buffer, parser);
    return parser.release();
}

}  // namespace

http::response<http::string_body> HttpGet(unsigned short port, const std::string& target,
                                          const std::map<std::string, std::string>& headers,
                                          const std::string& from) {
    // 11 is Beast's notation for HTTP/1.1.
    return Exchange(port, {http::verb::get, target, 11}, headers, from);
}

http::response<http::string_body> HttpPostForm(unsigned short port, const std::string& target,
                                               std::string form) {
    http::request<http::string_body> req{http::verb::post, target, 11};
    req.body() = std::move(form);
    return Exchange(port, std::move(req), {{"Content-Type", "application/x-www-form-urlencoded"}},
                    "127.0.0.1");
}

std::map<std::string, std::string> UpgradeHeaders(const std::string& origin) {
    std::map<std::string, std::string> h{{"Connection", "Upgrade"},
                                         {"Upgrade", "websocket"},
                                         {"Sec-WebSocket-Version", "13"},
                                         {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
    // An empty origin leaves the header out altogether, which differs from sending it empty.
    if (!origin.empty()) h["Origin"] = origin;
    return h;
}

}  // namespace testsupport
