#pragma once
// One WebSocket connection: a read loop into the document service and a write queue.
#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "server/Client.hpp"
#include "server/Net.hpp"
#include "server/SharedState.hpp"

namespace server {

/// A client connection speaking the JSON protocol, over PlainStream or TlsStream.
template <class Stream>
class WebSocketSession : public Client,
                         public std::enable_shared_from_this<WebSocketSession<Stream>> {
  public:
    WebSocketSession(Stream&& stream, SharedState& state, ConnectionSlot slot);
    ~WebSocketSession() override;
    /// Accepts the upgrade request and starts reading.
    void Run(http::request<http::string_body> request);
    /// Queues a message for this client (any thread). A client over its share of the
    /// outgoing budget is closed instead: it reads too slowly to be worth buffering for.
    void Send(std::string message) override;

  private:
    void OnAccept(beast::error_code ec);
    void DoRead();
    void OnRead(beast::error_code ec, std::size_t bytes);
    void OnSend(std::string message);
    void DoWrite();
    void OnWrite(beast::error_code ec, std::size_t bytes);
    bool Reserve(std::size_t bytes);
    void Release(std::size_t bytes);
    void Drop();

    websocket::stream<Stream> ws_;
    beast::flat_buffer buffer_;
    SharedState& state_;
    ConnectionSlot slot_;
    std::deque<std::string> queue_;
    // Counted from Send, so messages still on their way to this session's thread count too.
    std::atomic<std::size_t> queuedBytes_{0};
    std::atomic<bool> dropped_{false};
    bool open_ = false;
};

}  // namespace server
