// The real quartet-server against strangers who only hold connections: WebSockets nobody
// signs in on and HTTP requests that never finish.
#include <gtest/gtest.h>

#include <thread>
#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>

#include "support/RawHttp.hpp"
#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

std::string Sqlite(const testsupport::TempDir& dir) {
    return "sqlite:" + (dir.Path() / "db").string();
}

// True once `c` has been closed by the server, within five seconds.
bool ClosedSoon(const testsupport::WsTestClient& c) {
    for (int i = 0; i < 250 && c.Open(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !c.Open();
}

TEST(ConnectionSlotsTest, WebSocketsNobodySignsInOnAreCappedApartAndClosedSoon) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server(
        Sqlite(dir), dir.Path() / "secret", 0,
        {"--max-unsigned-connections", "3", "--sign-in-timeout", "1"});
    std::vector<std::unique_ptr<testsupport::WsTestClient>> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(std::make_unique<testsupport::WsTestClient>(server.Port()));
    EXPECT_ANY_THROW(testsupport::HttpGet(server.Port(), "/health"))
        << "a fourth connection nobody signed in on";
    idle.front()->SignInAnonymously();
    // The place the sign-in gave back is free once the server has counted it.
    bool admitted = false;
    for (int i = 0; i < 50 && !admitted; ++i) {
        try {
            admitted = testsupport::HttpGet(server.Port(), "/health").result_int() == 200;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(admitted) << "a signed-in connection does not count against the cap";
    for (std::size_t i = 1; i < idle.size(); ++i)
        EXPECT_TRUE(ClosedSoon(*idle[i])) << "connection " << i << " never signed in";
    EXPECT_TRUE(idle.front()->Open());
    EXPECT_EQ(idle.front()->Call({{"op", "ping"}})["ok"], true);
}

TEST(ConnectionSlotsTest, AnHttpRequestThatNeverEndsIsClosedSoon) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server(Sqlite(dir), dir.Path() / "secret", 0,
                                      {"--http-request-timeout", "1"});
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server.Port()));
    net::write(socket, net::buffer(std::string("GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: ")));
    // A read that the server's close ends; the socket's own limit ends it otherwise.
    timeval limit{5, 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte = 0;
    auto got = ::recv(socket.native_handle(), &byte, 1, 0);
    EXPECT_EQ(got, 0) << "the half-sent head still holds its connection after 5 s";
}

}  // namespace
