#include "server/Listener.hpp"

#include <chrono>

#include "server/HttpSession.hpp"

namespace server {
namespace {

// Errors that say the process or machine is out of something accept needs; retrying at once
// would spin.
bool IsResourceShortage(const beast::error_code& ec) {
    return ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
           ec == net::error::no_memory || ec.value() == ENFILE;
}

}  // namespace

Listener::Listener(net::io_context& ioc, ContextPicker pick, tcp::endpoint endpoint,
                   SharedState& state)
    : pick_(std::move(pick)), acceptor_(ioc), retry_(ioc), state_(state) {
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(net::socket_base::max_listen_connections);
}

void Listener::Run() {
    DoAccept();
}

void Listener::Stop() {
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
        beast::error_code ignored;
        self->acceptor_.close(ignored);
        self->retry_.cancel();
    });
}

void Listener::DoAccept() {
    // Each connection lives on one single-threaded context: its reads, handling and writes
    // never hop between threads.
    acceptor_.async_accept(pick_(),
                           beast::bind_front_handler(&Listener::OnAccept, shared_from_this()));
}

void Listener::PauseAccepting() {
    // Connections still queued wait in the kernel's backlog until descriptors come back.
    retry_.expires_after(std::chrono::milliseconds(250));
    retry_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec && self->acceptor_.is_open()) self->DoAccept();
    });
}

void Listener::OnAccept(beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (IsResourceShortage(ec)) {
        state_.Metrics().LimitHit("descriptors",
                                  "accept paused: " + ec.message() + "; retrying every 250 ms");
        return PauseAccepting();
    }
    if (ec) {
        fail(ec, "accept");
        return DoAccept();
    }
    beast::error_code peerError;
    auto peer = socket.remote_endpoint(peerError);
    if (peerError) return DoAccept();
    // Over a cap the connection is closed at once: it would only hold a descriptor.
    if (auto slot = state_.Admit(peer.address())) {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        if (auto* tls = state_.Tls()) {
            std::make_shared<HttpSession<TlsStream>>(
                TlsStream(PlainStream(std::move(socket)), *tls), state_, std::move(*slot))
                ->Run();
        } else {
            std::make_shared<HttpSession<PlainStream>>(PlainStream(std::move(socket)), state_,
                                                       std::move(*slot))
                ->Run();
        }
    }
    DoAccept();
}

}  // namespace server
