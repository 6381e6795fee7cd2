// Frames reach a connection whole and in order however its writes are shared out: the
// committer writing straight to the socket, the rest of a frame the socket took only part of,
// frames queued on the I/O thread meanwhile, and Beast's own pongs between them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using nlohmann::json;

// A connection that reads only when told to, with a small receive window, so that the
// server's writes to it fill the socket and stop part-way through a frame.
class SlowReader {
  public:
    explicit SlowReader(unsigned short port) {
        ws_.next_layer().open(tcp::v4());
        ws_.next_layer().set_option(net::socket_base::receive_buffer_size(4096));
        ws_.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        ws_.read_message_max(8u << 20);
        ws_.handshake("127.0.0.1:" + std::to_string(port), "/");
    }
    void Send(const json& request) { ws_.write(net::buffer(request.dump())); }
    // A control frame: the server's pong has to find its place among the data frames.
    void Ping() { ws_.ping({}); }
    json Read() {
        beast::flat_buffer buffer;
        ws_.read(buffer);
        return json::parse(beast::buffers_to_string(buffer.data()));
    }
    // Reads until the response to request `id`, keeping the pushes it passes.
    json ReadResponse(std::int64_t id, std::vector<json>& pushes) {
        for (;;) {
            auto message = Read();
            if (message.contains("push")) {
                pushes.push_back(std::move(message));
            } else if (message.value("id", std::int64_t(-1)) == id) {
                return message;
            }
        }
    }

  private:
    net::io_context ioc_;
    beast::websocket::stream<tcp::socket> ws_{ioc_};
};

class FrameOrderTest : public ::testing::Test {
  protected:
    std::string NewRoom(testsupport::WsTestClient& writer) {
        return "allPlayRooms/" +
               writer.Call({{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"n", 0}}}})["docId"]
                   .get<std::string>();
    }

    testsupport::TempDir dir;
    testsupport::ServerProcess server{"sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret"};
};

// Snapshot n of `path` must come after n - 1 and carry a pad of `padBytes`.
void ExpectInOrder(const std::vector<json>& pushes, const std::string& path, int last,
                   std::size_t padBytes) {
    int seen = 0;
    for (const auto& push : pushes) {
        if (push.value("path", "") != path || !push.contains("data")) continue;
        int n = push["data"]["n"].get<int>();
        if (n == 0) continue;  // the first snapshot
        EXPECT_GT(n, seen) << path << ": snapshot " << n << " after " << seen;
        EXPECT_EQ(push["data"]["pad"].get<std::string>().size(), padBytes) << path;
        seen = n;
    }
    EXPECT_EQ(seen, last) << path << ": the last snapshot is missing";
}

TEST_F(FrameOrderTest, AReaderThatFallsBehindGetsEveryFrameWholeWithItsPongsBetween) {
    SlowReader reader(server.Port());
    testsupport::WsTestClient writer(server.Port());
    writer.SignInAnonymously();
    auto room = NewRoom(writer);
    reader.Send({{"id", 1}, {"op", "auth.anonymous"}});
    reader.Send({{"id", 2}, {"op", "listen"}, {"path", room}});
    std::vector<json> pushes;
    ASSERT_EQ(reader.ReadResponse(2, pushes)["ok"], true);
    // Far more than the socket holds, so writes stop part-way through frames.
    constexpr int kWrites = 40;
    constexpr std::size_t kPad = 150000;  // 6 MB in all, past the most a socket buffers
    for (int n = 1; n <= kWrites; ++n) {
        ASSERT_EQ(writer.Call({{"op", "update"},
                               {"path", room},
                               {"data", {{"n", n}, {"pad", std::string(kPad, 'p')}}}})["ok"],
                  true);
        if (n % 10 == 0) reader.Ping();
    }
    reader.Send({{"id", 3}, {"op", "ping"}});
    EXPECT_EQ(reader.ReadResponse(3, pushes)["ok"], true);
    ExpectInOrder(pushes, room, kWrites, kPad);
}

TEST_F(FrameOrderTest, FramesFromSeveralWritersAndTheReadersOwnAnswersInterleaveWhole) {
    testsupport::WsTestClient reader(server.Port());
    reader.SignInAnonymously();
    constexpr int kWriters = 3, kWrites = 150;
    // Small and large frames, so some fill the socket and some fit.
    const std::vector<std::size_t> pads{10, 70000, 300};
    std::vector<std::unique_ptr<testsupport::WsTestClient>> writers;
    std::vector<std::string> rooms;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::make_unique<testsupport::WsTestClient>(server.Port()));
        writers.back()->SignInAnonymously();
        rooms.push_back(NewRoom(*writers.back()));
        ASSERT_EQ(reader.Call({{"op", "listen"}, {"path", rooms.back()}})["ok"], true);
    }
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int n = 1; n <= kWrites; ++n) {
                writers[std::size_t(w)]->Call(
                    {{"op", "update"},
                     {"path", rooms[std::size_t(w)]},
                     {"data", {{"n", n}, {"pad", std::string(pads[std::size_t(w)], 'p')}}}});
            }
        });
    }
    // The reader's own answers come from its I/O thread, in between the committer's frames.
    std::thread pinger([&] {
        while (writing) EXPECT_EQ(reader.Call({{"op", "ping"}})["ok"], true);
    });
    for (auto& t : threads) t.join();
    writing = false;
    pinger.join();
    std::vector<json> pushes;
    while (auto push = reader.NextPush(std::chrono::milliseconds(500))) pushes.push_back(*push);
    for (int w = 0; w < kWriters; ++w)
        ExpectInOrder(pushes, rooms[std::size_t(w)], kWrites, pads[std::size_t(w)]);
    EXPECT_TRUE(reader.Open());
}

}  // namespace
