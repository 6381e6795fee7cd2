#pragma once
// Asio/Beast names used by the server's sessions, and the one failure reporter.
#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
namespace ssl = net::ssl;

/// A plain connection.
using PlainStream = beast::tcp_stream;
/// A TLS connection.
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

/// Reports a failed operation unless it is an ordinary close or cancel.
void fail(beast::error_code ec, const char* what);

}  // namespace server
