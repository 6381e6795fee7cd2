// The client refuses a service that speaks another protocol version.
#include <gtest/gtest.h>

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>

#include "Worlds.hpp"
#include "services/WsDocumentDatabase.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;

// A stand-in service from a future release: it answers every request with version_mismatch.
class FutureService {
  public:
    FutureService() : acceptor_(ioc_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
        thread_ = std::thread([this] {
            for (;;) {
                tcp::socket socket(ioc_);
                beast::error_code ec;
                acceptor_.accept(socket, ec);
                if (ec || stop_) return;
                ++connections_;
                beast::websocket::stream<tcp::socket> ws(std::move(socket));
                ws.accept(ec);
                beast::flat_buffer buffer;
                while (!ec) {
                    ws.read(buffer, ec);
                    if (ec) break;
                    auto request = nlohmann::json::parse(beast::buffers_to_string(buffer.data()),
                                                         nullptr, false);
                    buffer.consume(buffer.size());
                    nlohmann::json answer{
                        {"id", request.value("id", 0)},
                        {"ok", false},
                        {"error", {{"code", "version_mismatch"}, {"message", "protocol 2"}}}};
                    ws.text(true);
                    ws.write(net::buffer(answer.dump()), ec);
                }
            }
        });
    }
    ~FutureService() {
        stop_ = true;
        beast::error_code ec;
        tcp::socket wake(ioc_);
        wake.connect(acceptor_.local_endpoint(), ec);
        thread_.join();
    }
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }
    int Connections() const { return connections_; }

  private:
    net::io_context ioc_;
    tcp::acceptor acceptor_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

TEST(VersionCheck, TheClientHangsUpOnAnotherProtocolVersionAndDoesNotComeBack) {
    FutureService future;
    testworld::Device d;
    services::ConnectionOptions options;
    options.port = future.Port();
    options.offlineGrace = std::chrono::milliseconds(200);
    options.maxBackoff = std::chrono::milliseconds(50);
    d.connection = std::make_shared<services::ServiceConnection>(options, d.queue, &d.network);
    services::WsDocumentDatabase db(d.connection);
    ASSERT_TRUE(d.RunUntil([&] { return future.Connections() == 1; }));
    d.RunFor(std::chrono::milliseconds(500));
    EXPECT_EQ(future.Connections(), 1) << "no reconnect to an incompatible service";
    EXPECT_FALSE(d.network.Reachable());
    auto read = d.Await<services::Result<services::DocumentSnapshot>>(
        [&](auto done) { db.Get("app/version", done); });
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.error->code, "unavailable");
}

}  // namespace
