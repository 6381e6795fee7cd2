/*
 * Measures what the transport and the disk cost without the service. Two functions time round
 * trips against EchoServer, one from a blocking stream and one through an Agent, and SqliteCommits
 * times inserts into a database file. The echo server takes one client and its thread ends when
 * that client leaves, so both callers close their connection before the server is destroyed.
 */
#include "Floors.hpp"

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

#include "Agent.hpp"

namespace bench {

namespace beast = boost::beast;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// A bare Beast echo server on loopback, one connection, on a thread of its own.
class EchoServer {
  public:
    // Port 0 lets the system choose a free port, which Port() reports. The acceptor listens before
    // the thread starts, so a client may connect at once.
    EchoServer() : acceptor_(ioc_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
        thread_ = std::thread([this] { Serve(); });
    }
    // Serve returns only after its client has connected and left; until then this join waits.
    ~EchoServer() { thread_.join(); }
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

  private:
    void Serve() {
        tcp::socket socket(ioc_);
        acceptor_.accept(socket);
        socket.set_option(tcp::no_delay(true));
        beast::websocket::stream<tcp::socket> ws(std::move(socket));
        ws.accept();
        beast::flat_buffer buffer;
        beast::error_code ec;
        for (;;) {
            ws.read(buffer, ec);
            if (ec) return;
            ws.text(true);
            ws.write(buffer.data(), ec);
            buffer.consume(buffer.size());
            if (ec) return;
        }
    }

    net::io_context ioc_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

// Leading rounds left out of the samples: a count of 1000 makes 1050 trips and keeps the last
// 1000.
constexpr int kWarmUp = 50;

}  // namespace

Samples EchoRoundTrips(int count) {
    EchoServer server;
    net::io_context clientIoc;
    beast::websocket::stream<tcp::socket> ws(clientIoc);
    ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server.Port()));
    ws.next_layer().set_option(tcp::no_delay(true));
    ws.handshake("127.0.0.1", "/");
    std::string message(200, 'x');
    Samples samples;
    beast::flat_buffer buffer;
    for (int i = 0; i < count + kWarmUp; ++i) {
        auto start = Clock::now();
        ws.text(true);
        ws.write(net::buffer(message));
        ws.read(buffer);
        buffer.consume(buffer.size());
        if (i >= kWarmUp)
            samples.micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ws.close(beast::websocket::close_code::normal);
    return samples;
}

Samples AgentEchoRoundTrips(net::io_context& rigIo, int count) {
    EchoServer server;
    Agent agent(rigIo, server.Port());
    agent.Connect();
    const std::string pad(160, 'x');  // about 200 bytes with the request's own fields
    Samples samples;
    for (int i = 0; i < count + kWarmUp; ++i) {
        // A fresh promise each round. The echo brings the request's id back, so the agent takes it
        // for the response, and the wait below keeps the captured reference valid.
        std::promise<Clock::time_point> arrived;
        auto start = Clock::now();
        // Timed like a service delivery: from the send to the arrival on the client's thread.
        agent.RequestAsync({{"op", "echo"}, {"pad", pad}},
                           [&arrived](const nlohmann::json&) { arrived.set_value(Clock::now()); });
        // The I/O thread took this time, so waking the waiting thread is not counted.
        auto at = arrived.get_future().get();
        if (i >= kWarmUp)
            samples.micros.push_back(std::chrono::duration<double, std::micro>(at - start).count());
    }
    agent.Close();
    return samples;
}

// Needs a directory without floor.db, as the table is created anew and the keys start at 0.
Samples SqliteCommits(const std::filesystem::path& dir, int count) {
    auto file = dir / "floor.db";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT NOT NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(k, v) VALUES(?1, ?2)", -1, &insert, nullptr);
    std::string value(100, 'v');
    Samples samples;
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        sqlite3_bind_int(insert, 1, i);
        // SQLITE_STATIC passes the text without a copy, which works because value outlives the
        // statement.
        sqlite3_bind_text(insert, 2, value.c_str(), int(value.size()), SQLITE_STATIC);
        // No transaction is open, so each step commits by itself, and synchronous=FULL makes that
        // commit sync the log.
        sqlite3_step(insert);
        sqlite3_reset(insert);
        samples.micros.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return samples;
}

}  // namespace bench
