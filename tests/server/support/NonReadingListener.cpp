#include "NonReadingListener.hpp"

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace testsupport {

namespace net = boost::asio;
using tcp = net::ip::tcp;

struct NonReadingListener::Impl {
    net::io_context ioc;
    boost::beast::websocket::stream<tcp::socket> ws{ioc};
};

NonReadingListener::NonReadingListener(unsigned short port, const std::string& path)
    : impl_(std::make_unique<Impl>()) {
    auto& ws = impl_->ws;
    ws.next_layer().open(tcp::v4());
    // A small window, so the kernel soaks up little of what is sent.
    ws.next_layer().set_option(net::socket_base::receive_buffer_size(4096));
    ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    ws.handshake("127.0.0.1:" + std::to_string(port), "/");
    ws.write(net::buffer(std::string(R"({"id":1,"op":"auth.anonymous"})")));
    ws.write(net::buffer(nlohmann::json{{"id", 2}, {"op", "listen"}, {"path", path}}.dump()));
}

NonReadingListener::~NonReadingListener() {
    boost::system::error_code ignored;
    impl_->ws.next_layer().close(ignored);
}

}  // namespace testsupport
