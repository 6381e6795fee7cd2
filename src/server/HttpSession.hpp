#pragma once
// Plain HTTP on the service port: health, avatars, the social login; upgrades to WebSocket.
#include <memory>
#include <optional>

#include "server/DocumentService.hpp"
#include "server/Net.hpp"

namespace server {

/// One HTTP connection until it upgrades or closes.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(tcp::socket&& socket, DocumentService& service);
    /// Starts reading requests.
    void Run();

  private:
    void DoRead();
    void OnRead(beast::error_code ec, std::size_t bytes);
    void OnWrite(bool close, beast::error_code ec, std::size_t bytes);

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::string_body>> response_;
    DocumentService& service_;
};

/// The response to a plain HTTP request (no sockets involved; tested directly).
http::response<http::string_body> HandleHttp(const http::request<http::string_body>& request,
                                             DocumentService& service);

}  // namespace server
