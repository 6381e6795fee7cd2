#pragma once
// A stand-in service on loopback for client tests: it takes one connection at a time and
// answers each request with what the test's function returns, or hangs up.
#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

namespace testsupport {

class StubService {
  public:
    /// The answer to `request` on the `connection`th connection (from 1); none hangs up; an
    /// array is sent as its messages one by one (none for an empty one), so an answer can be
    /// held back and sent with a later one. Called on the service's own thread.
    using Answer =
        std::function<std::optional<nlohmann::json>(int connection, const nlohmann::json& request)>;

    explicit StubService(Answer answer)
        : answer_(std::move(answer)),
          acceptor_(ioc_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~StubService() {
        stop_ = true;
        boost::beast::error_code ec;
        tcp::socket wake(ioc_);
        wake.connect(acceptor_.local_endpoint(), ec);
        thread_.join();
    }
    StubService(const StubService&) = delete;
    StubService& operator=(const StubService&) = delete;

    unsigned short Port() const { return acceptor_.local_endpoint().port(); }
    /// Connections accepted so far.
    int Connections() const { return connections_; }

  private:
    using tcp = boost::asio::ip::tcp;

    void Serve() {
        for (;;) {
            tcp::socket socket(ioc_);
            boost::beast::error_code ec;
            acceptor_.accept(socket, ec);
            if (ec || stop_) return;
            int connection = ++connections_;
            boost::beast::websocket::stream<tcp::socket> ws(std::move(socket));
            ws.accept(ec);
            boost::beast::flat_buffer buffer;
            while (!ec) {
                ws.read(buffer, ec);
                if (ec) break;
                auto request = nlohmann::json::parse(boost::beast::buffers_to_string(buffer.data()),
                                                     nullptr, false);
                buffer.consume(buffer.size());
                auto answer = answer_(connection, request);
                if (!answer) break;
                if (!answer->is_array()) answer = nlohmann::json::array({*answer});
                for (const auto& message : *answer) {
                    ws.text(true);
                    if (!ec) ws.write(boost::asio::buffer(message.dump()), ec);
                }
            }
        }
    }

    Answer answer_;
    boost::asio::io_context ioc_;
    tcp::acceptor acceptor_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace testsupport
