#pragma once
// Plain HTTP on the service port: health, metrics, avatars, the social login, house ads;
// upgrades to WebSocket.
#include <memory>
#include <optional>

#include "server/Net.hpp"
#include "server/SharedState.hpp"

namespace server {

/// One HTTP connection (over PlainStream or TlsStream) until it upgrades or closes.
template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
  public:
    HttpSession(Stream&& stream, SharedState& state, ConnectionSlot slot);
    /// Starts reading requests (after the TLS handshake on a TLS stream).
    void Run();

  private:
    void OnHandshake(beast::error_code ec);
    void DoRead();
    void OnRead(beast::error_code ec, std::size_t bytes);
    /// Answers an account op posted by a browser form, once the service has answered.
    void Social(const char* op);
    /// Sends response_, then reads the next request (or closes).
    void Write();
    void OnWrite(bool close, beast::error_code ec, std::size_t bytes);

    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::string_body>> response_;
    SharedState& state_;
    std::optional<ConnectionSlot> slot_;
};

/// The response to a plain HTTP request from `remote` (no sockets involved; tested directly).
http::response<http::string_body> HandleHttp(const http::request<http::string_body>& request,
                                             SharedState& state, const net::ip::address& remote);

}  // namespace server
