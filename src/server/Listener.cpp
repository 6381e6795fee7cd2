#include "server/Listener.hpp"

#include "server/HttpSession.hpp"

namespace server {

Listener::Listener(net::io_context& ioc, ContextPicker pick, tcp::endpoint endpoint,
                   DocumentService& service)
    : pick_(std::move(pick)), acceptor_(ioc), service_(service) {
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
    });
}

void Listener::DoAccept() {
    // Each connection lives on one single-threaded context: its reads, handling and writes
    // never hop between threads.
    acceptor_.async_accept(pick_(),
                           beast::bind_front_handler(&Listener::OnAccept, shared_from_this()));
}

void Listener::OnAccept(beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted) return;
    if (ec) {
        fail(ec, "accept");
    } else {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<HttpSession>(std::move(socket), service_)->Run();
    }
    DoAccept();
}

}  // namespace server
