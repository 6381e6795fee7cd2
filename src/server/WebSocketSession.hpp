#pragma once
// One WebSocket connection: a read loop into the document service and a write queue.
#include <deque>
#include <memory>
#include <string>

#include "server/Client.hpp"
#include "server/DocumentService.hpp"
#include "server/Net.hpp"

namespace server {

/// A client connection speaking the JSON protocol.
class WebSocketSession : public Client, public std::enable_shared_from_this<WebSocketSession> {
  public:
    WebSocketSession(tcp::socket&& socket, DocumentService& service);
    ~WebSocketSession() override;
    /// Accepts the upgrade request and starts reading.
    void Run(http::request<http::string_body> request);
    /// Queues a message for this client (any thread).
    void Send(std::string message) override;

  private:
    void OnAccept(beast::error_code ec);
    void DoRead();
    void OnRead(beast::error_code ec, std::size_t bytes);
    void OnSend(std::string message);
    void DoWrite();
    void OnWrite(beast::error_code ec, std::size_t bytes);

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    DocumentService& service_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    bool open_ = false;
};

}  // namespace server
