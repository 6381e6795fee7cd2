#pragma once
// Accepts TCP connections and hands each admitted one to an HttpSession.
#include <functional>
#include <memory>

#include "server/Net.hpp"
#include "server/SharedState.hpp"

namespace server {

/// The listening socket.
class Listener : public std::enable_shared_from_this<Listener> {
  public:
    /// Picks the I/O context (one per thread) that will own the next connection.
    using ContextPicker = std::function<net::io_context&()>;
    /// Binds `endpoint` on `ioc`; throws boost::system::system_error when it cannot.
    Listener(net::io_context& ioc, ContextPicker pick, tcp::endpoint endpoint, SharedState& state);
    /// Starts accepting.
    void Run();
    /// Stops accepting.
    void Stop();
    /// The bound endpoint (the real port when 0 was asked for).
    tcp::endpoint Endpoint() const { return acceptor_.local_endpoint(); }

  private:
    void DoAccept();
    void OnAccept(beast::error_code ec, tcp::socket socket);
    void PauseAccepting();

    ContextPicker pick_;
    tcp::acceptor acceptor_;
    net::steady_timer retry_;
    SharedState& state_;
};

}  // namespace server
