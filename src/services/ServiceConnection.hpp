#pragma once
// The client's one WebSocket to quartet-server: requests, listeners and pushes on a
// background I/O thread (or on a network context its owner runs), with reconnects that
// restore sign-in and listeners.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/MainThreadQueue.hpp"
#include "engine/NetworkStatus.hpp"
#include "protocol/Value.hpp"

namespace boost::asio {
class io_context;
}

namespace services {

/// Where the service is and how patient the client is with it.
struct ConnectionOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 8780;
    /// wss:// and https:// instead of ws:// and http://; the server's certificate must be
    /// valid for `host`.
    bool tls = false;
    /// PEM file of the certificates to trust (a self-signed LAN server's); empty: the
    /// system's store.
    std::string caFile;
    /// A request made while disconnected waits this long for the connection, then fails.
    std::chrono::milliseconds offlineGrace{3000};
    /// Longest pause between reconnect attempts.
    std::chrono::milliseconds maxBackoff{2000};
    /// Whether the database keeps the last state seen of each document for the reads made
    /// while the service cannot be reached (see WsDocumentDatabase).
    bool offlineCopies = true;
};

/// The shared connection behind the WebSocket service implementations.
class ServiceConnection {
  public:
    /// Called on the I/O thread with the whole response message (success or error form).
    using ResponseHandler = std::function<void(const protocol::Value& response)>;
    /// Called on the I/O thread with each push message for a listener.
    using PushHandler = std::function<void(const protocol::Value& push)>;

    /// Throws std::exception when `options.caFile` cannot be read.
    ServiceConnection(ConnectionOptions options, engine::MainQueuePoster mainQueue,
                      engine::NetworkStatus* network = nullptr);
    /// The same on `context`, which the caller runs on one thread of its own and keeps
    /// until every connection on it is gone: no thread of the connection's own. "The I/O
    /// thread" below is then that thread, and the connection is destroyed on it.
    ServiceConnection(ConnectionOptions options, engine::MainQueuePoster mainQueue,
                      engine::NetworkStatus* network, boost::asio::io_context& context);
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

    /// Sends `body` with `op` and a fresh id; `handler` gets the response (thread-safe).
    void Request(std::string op, protocol::Value body, ResponseHandler handler);
    /// Sends like `Request`.
    using Sender = std::function<void(std::string op, protocol::Value body, ResponseHandler)>;
    /// A `Sender` for handlers on the I/O thread. It does not keep the connection alive:
    /// were its last owner to let go on that thread, the thread would have to join itself.
    Sender IoSender() const;
    /// Starts a listener on `path` that survives reconnects; returns its local id.
    std::int64_t Listen(std::string path, PushHandler onSnapshot);
    /// Stops a listener; no snapshot is handed to it afterwards.
    void Unlisten(std::int64_t localId);
    /// The session token sent again after every reconnect (none: stay signed out).
    void SetSessionToken(std::optional<std::string> token);
    /// Resumes the session of `token` now, or as soon as connected, and after every
    /// reconnect; `onResumed` gets each answer on the I/O thread.
    void ResumeSession(std::string token, ResponseHandler onResumed);
    /// Receives push messages (notifications) on the I/O thread.
    void OnPushMessage(std::function<void(const protocol::Value&)> handler);
    /// Adds a handler called on the I/O thread whenever this connection signs in: after
    /// the session is resumed on a (re)connection, and when a session token is set.
    void AddSessionHandler(std::function<void()> handler);
    /// Fetches `target` over HTTP (HTTPS with `tls`) from the service host; `done` gets (status, body)
    /// on the I/O thread, status 0 when the service cannot be reached.
    void HttpGet(std::string target, std::function<void(int, std::string)> done);
    /// Drops the connection as a network fault would; it reconnects as after one.
    void DropConnection();
    /// True while the service answers.
    bool Connected() const;
    /// The queue every completion is posted to.
    engine::MainQueuePoster MainQueue() const { return mainQueue_; }

  private:
    struct Impl;
    ServiceConnection(ConnectionOptions options, engine::MainQueuePoster mainQueue,
                      engine::NetworkStatus* network, boost::asio::io_context* context);
    static void PostRequest(const std::shared_ptr<Impl>& impl, std::string op,
                            protocol::Value body, ResponseHandler handler);
    std::shared_ptr<Impl> impl_;
    engine::MainQueuePoster mainQueue_;
};

}  // namespace services
