/*
 * Runs one WebSocket connection as chains of asynchronous calls on a strand: Connect starts the
 * read chain, Send the write chain. Each handler holds a shared pointer to the client, which must
 * therefore be owned by one and lives until its last operation ends. Because queue_ is touched
 * only on the strand, it needs no lock.
 */
#include "BenchClient.hpp"

namespace bench {

namespace beast = boost::beast;
using tcp = net::ip::tcp;

BenchClient::BenchClient(net::io_context& ioc, unsigned short port, Handler onMessage)
    : strand_(net::make_strand(ioc)), ws_(strand_), port_(port), onMessage_(std::move(onMessage)) {}

void BenchClient::Connect(std::function<void(bool)> done) {
    auto self = shared_from_this();
    ws_.next_layer().async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_),
                                   [self, done](beast::error_code ec) {
                                       if (ec) return done(false);
                                       self->ws_.next_layer().set_option(tcp::no_delay(true));
                                       self->ws_.async_handshake(
                                           "127.0.0.1", "/", [self, done](beast::error_code ec) {
                                               if (ec) return done(false);
                                               self->Read();
                                               done(true);
                                           });
                                   });
}

void BenchClient::Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return;
        // With exceptions off, malformed text becomes a discarded value, which the handler still
        // receives.
        auto message =
            nlohmann::json::parse(beast::buffers_to_string(self->buffer_.data()), nullptr, false);
        self->buffer_.consume(self->buffer_.size());
        if (self->onMessage_) self->onMessage_(message);
        // The next read starts after the handler returns, so messages are handled in order, one at
        // a time.
        self->Read();
    });
}

void BenchClient::Send(std::string text) {
    net::post(strand_, [self = shared_from_this(), text = std::move(text)]() mutable {
        self->queue_.push_back(std::move(text));
        // The front entry is the one being written, so a size of 1 means no write was running. Two
        // async_write calls must not overlap on one stream.
        if (self->queue_.size() == 1) self->Write();
    });
}

void BenchClient::Write() {
    ws_.text(true);
    ws_.async_write(net::buffer(queue_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return;
                        // Popped only now, since the write reads the string in place.
                        self->queue_.pop_front();
                        if (!self->queue_.empty()) self->Write();
                    });
}

void BenchClient::Close() {
    net::post(strand_, [self = shared_from_this()] {
        beast::error_code ec;
        // Ends the pending read with an error, without a WebSocket closing handshake.
        self->ws_.next_layer().close(ec);
    });
}

}  // namespace bench
