// The real quartet-server against strangers who only hold connections: WebSockets nobody
// signs in on, HTTP requests that never finish, and peers gone without a close.
#include <gtest/gtest.h>

#include <thread>
#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "support/RawHttp.hpp"
#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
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

// The open connections the server counts, the one asking included.
int Connections(unsigned short port) {
    const std::string text = testsupport::HttpGet(port, "/metrics").body();
    const std::string series = "\nquartet_connections ";
    const auto at = text.find(series);
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + series.size()));
}

// Polls the count until it is `wanted`, for at most `wait`.
bool ConnectionsBecome(unsigned short port, int wanted, std::chrono::seconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (Connections(port) != wanted) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(ConnectionSlotsTest, APeerGoneWithoutACloseIsDroppedWithinTheIdleTime) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server(Sqlite(dir), dir.Path() / "secret", 0,
                                      {"--idle-timeout", "2"});
    // A player still there answers the server's pings (its reader always reads).
    testsupport::WsTestClient present(server.Port());
    present.SignInAnonymously();
    const int before = Connections(server.Port());
    {
        // A peer that signs in, listens, and then neither reads, answers nor closes: a
        // process frozen or killed behind a cut link looks like this to the server.
        net::io_context ioc;
        websocket::stream<tcp::socket> gone(ioc);
        gone.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server.Port()));
        gone.handshake("127.0.0.1", "/");
        for (const char* request : {R"({"id":1,"op":"auth.anonymous"})",
                                    R"({"id":2,"op":"listen","path":"app/version"})"}) {
            gone.write(net::buffer(std::string(request)));
            boost::beast::flat_buffer answer;
            gone.read(answer);
        }
        ASSERT_TRUE(ConnectionsBecome(server.Port(), before + 1, std::chrono::seconds(10)));
        EXPECT_TRUE(ConnectionsBecome(server.Port(), before, std::chrono::seconds(60)))
            << "the silent connection is still counted";
        // Its socket stays open on this side until here: the server let go of it by itself.
    }
    EXPECT_TRUE(present.Open()) << "an answering connection outlives the idle time";
    EXPECT_EQ(present.Call({{"op", "ping"}})["ok"], true);
}

}  // namespace
