#pragma once
// Asynchronous WebSocket clients for the benchmark: thousands share a few threads.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace bench {

namespace net = boost::asio;

/// One connection; messages arrive on the io_context's threads.
class BenchClient : public std::enable_shared_from_this<BenchClient> {
  public:
    using Handler = std::function<void(const nlohmann::json& message)>;
    BenchClient(net::io_context& ioc, unsigned short port, Handler onMessage);
    /// Connects and performs the handshake; `done(ok)` afterwards.
    void Connect(std::function<void(bool)> done);
    /// Queues a text message (any thread).
    void Send(std::string text);
    /// Closes the socket.
    void Close();

  private:
    void Read();
    void Write();

    net::strand<net::io_context::executor_type> strand_;
    boost::beast::websocket::stream<net::ip::tcp::socket> ws_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    unsigned short port_;
    Handler onMessage_;
};

}  // namespace bench
