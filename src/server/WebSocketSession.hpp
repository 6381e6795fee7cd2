#pragma once
// One WebSocket connection: a read loop into the document service and a write queue whose
// frames go out together, many in one write.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/Client.hpp"
#include "server/FrameGate.hpp"
#include "server/Net.hpp"
#include "server/Outbox.hpp"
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
    /// As Send, for a message whose tail is shared with other connections.
    void SendShared(Outgoing message) override;
    /// Closes the connection from any thread.
    void End() override;

  private:
    void OnAccept(beast::error_code ec);
    void DoRead();
    void OnRead(beast::error_code ec, std::size_t bytes);
    friend class Outbox<WebSocketSession>;
    // On the session's thread: queues one message from the outbox for writing.
    void Take(Outgoing message);
    // Writes the first queued frames in one write, unless a write is under way.
    void WriteQueued();
    void OnWritten(beast::error_code ec);
    // Frees the written frames' places in the queue.
    void DropWritten();
    // Counts `bytes` as queued; the bytes queued before them, none when over budget.
    std::optional<std::size_t> Reserve(std::size_t bytes);
    // Any thread: writes the message straight to the socket when nothing else writes to it;
    // false when it must be queued instead.
    bool WriteNow(const Outgoing& message);
    // On the session's thread, after a direct write handed it the wire: writes `rest` (the
    // unsent end of that frame, `bytes` queued in all), then what waited.
    void Resume(std::shared_ptr<const std::string> rest, std::size_t bytes);
    void Release(std::size_t bytes);
    void Drop();

    websocket::stream<FrameGate<Stream>> ws_;
    beast::flat_buffer buffer_;
    SharedState& state_;
    ConnectionSlot slot_;
    Outbox<WebSocketSession>& outbox_;  // Send's way to this session's thread
    // On the session's thread; the frames before head_ are taken by a write.
    std::vector<Outgoing> queue_;
    std::size_t head_ = 0;
    bool writing_ = false;
    // Counted from Send, so messages still on their way to this session's thread count too.
    std::atomic<std::size_t> queuedBytes_{0};
    std::atomic<bool> dropped_{false};
    bool open_ = false;
};

}  // namespace server
