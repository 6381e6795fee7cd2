// The real quartet-server against what a hostile stranger sends: requests that used to crash
// or confuse it, connection floods, descriptor exhaustion and clients that stop reading. In
// every case the server stays up, answers other clients and loses nothing.
#include <gtest/gtest.h>

#include <thread>
#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>

#include "support/NonReadingListener.hpp"
#include "support/RawHttp.hpp"
#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using nlohmann::json;
using tcp = net::ip::tcp;
using testsupport::HttpGet;

// Runs the server as a separate process for each test, on a database in a temporary directory, and
// judges it from outside by its answers, its metrics and its CPU time. Several tests first store a
// document, then send the hostile input, and finally have a new client read that document back
// whole. Others wait for the health check to recover after connections are released. The directory
// is declared before the server in each test, so the process is gone before its files are.
std::string Sqlite(const testsupport::TempDir& dir) {
    return "sqlite:" + (dir.Path() / "db").string();
}

// A value of the Prometheus text, 0 when the series is absent.
double Metric(unsigned short port, const std::string& series,
              const std::string& from = "127.0.0.1") {
    // The newline in front ties the match to the start of a line, and the space behind keeps a
    // longer series name from matching. For "\nquartet_connections 7" the name has 19 characters,
    // so the number starts 21 after the match.
    auto text = HttpGet(port, "/metrics", {}, from).body();
    auto at = text.find("\n" + series + " ");
    return at == std::string::npos ? 0 : std::stod(text.substr(at + series.size() + 2));
}

// The server answers a new client at once and still holds what was written before.
void ExpectServing(unsigned short port, const std::string& uid, const json& data) {
    EXPECT_EQ(HttpGet(port, "/health").result_int(), 200);
    // A fresh anonymous user does the reading, so this proves that sign-in, storage and reads by
    // others all still work, not just the health check.
    testsupport::WsTestClient other(port);
    other.SignInAnonymously();
    EXPECT_EQ(other.Call({{"op", "get"}, {"path", "users/" + uid}})["data"], data);
}

// /health answers 200 within `wait`, connections refused or closed meanwhile.
bool HealthyWithin(unsigned short port, std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    // The deadline is checked only between tries, so one slow request can overrun it. Refused
    // connections surface as exceptions and count as not healthy yet.
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            if (HttpGet(port, "/health").result_int() == 200) return true;
        } catch (const std::exception&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The target is a request path in the first table and a form body in the second.
struct HttpCase {
    std::string target;
    int status;
};

TEST(HardeningTest, HostileHttpRequestsAreAnsweredAndTheServerKeepsServing) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server(Sqlite(dir), dir.Path() / "secret");
    testsupport::WsTestClient writer(server.Port());
    auto uid = writer.SignInAnonymously();
    json data{{"FacebookId", "Kept"}};
    ASSERT_EQ(writer.Call({{"op", "set"}, {"path", "users/" + uid}, {"data", data}})["ok"], true);
    // Broken percent escapes must not disturb routing: the log-in path still refuses GET with 405,
    // and metrics are still served.
    const HttpCase cases[] = {
        {"/social/login?name=%ff", 405},
        {"/social/login?name=%", 405},
        {"/%ff%fe/picture", 404},
        {"/metrics?%ff", 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpGet(server.Port(), c.target).result_int(), c.status) << c.target;
        ASSERT_TRUE(server.Running()) << c.target;
    }
    // Bytes that are not UTF-8 are refused in the handle and the name: stray bytes, a character
    // cut short, a surrogate half. The fourth form is accepted, so a password may hold arbitrary
    // bytes.
    const HttpCase forms[] = {
        {"handle=%ff%fe%fd&name=x&password=12345678", 400},
        {"handle=ann&name=ann%c3&password=12345678", 400},
        {"handle=ann&name=%ed%a0%80&password=12345678", 400},
        {"handle=ann&name=%&password=%ff%ff%ff%ff%ff%ff%ff%ff", 200},
        {"%%%&&&===", 400},
    };
    for (const auto& c : forms) {
        EXPECT_EQ(testsupport::HttpPostForm(server.Port(), "/social/signup", c.target).result_int(),
                  c.status)
            << c.target;
        // An assertion rather than an expectation, so that the run stops at the request that
        // brought the server down.
        ASSERT_TRUE(server.Running()) << c.target;
    }
    ExpectServing(server.Port(), uid, data);
}

struct WsCase {
    std::string what;
    json request;
    std::string code;
};

TEST(HardeningTest, HostileWebSocketRequestsGetTheirOwnErrorNotInternal) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server(Sqlite(dir), dir.Path() / "secret");
    testsupport::WsTestClient client(server.Port());
    auto uid = client.SignInAnonymously();
    json data{{"FacebookId", "Kept"}};
    ASSERT_EQ(client.Call({{"op", "set"}, {"path", "users/" + uid}, {"data", data}})["ok"], true);
    // The long names put a multi-byte character across the 64th byte: 63 letters plus two bytes,
    // or 62 plus four. Cutting there leaves invalid UTF-8, which the JSON library throws on when
    // it writes the error out. The time is 2^64 - 1, which parses as an unsigned number but does
    // not fit a signed one.
    const WsCase cases[] = {
        {"an unknown op cut inside a character",
         {{"op", std::string(63, 'x') + "\xc3\xa9"}},
         "unknown_op"},
        {"an unknown op cut inside a four-byte character",
         {{"op", std::string(62, 'x') + "\xf0\x9f\x8e\xb2"}},
         "unknown_op"},
        {"a time past 64 signed bits",
         {{"op", "merge"},
          {"path", "users/" + uid},
          {"data", json::parse(R"({"t": {"$time": 18446744073709551615}})")}},
         "invalid_argument"},
    };
    for (const auto& c : cases) {
        auto r = client.Call(c.request);
        EXPECT_EQ(r["error"]["code"], c.code) << c.what << ": " << r;
    }
    ExpectServing(server.Port(), uid, data);
}

struct OriginCase {
    std::string origin;
    int status;
};

TEST(HardeningTest, BrowserOriginsOtherThanTheServersOwnMayNotOpenAWebSocket) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server(Sqlite(dir), dir.Path() / "secret", 0,
                                      {"--allow-origin", "https://play.example.org"});
    // The server's own origin contains its port, so it can be built only after the server has
    // started.
    auto own = "http://127.0.0.1:" + std::to_string(server.Port());
    const OriginCase cases[] = {
        {"", 101},
        {own, 101},
        {"http://localhost:5173", 101},
        {"https://play.example.org", 101},
        {"https://evil.example.org", 403},
        {"null", 403},
    };
    for (const auto& c : cases) {
        auto res = HttpGet(server.Port(), "/", testsupport::UpgradeHeaders(c.origin));
        EXPECT_EQ(res.result_int(), c.status) << c.origin;
    }
    // Two of the cases are refused, and both must be counted.
    EXPECT_GE(Metric(server.Port(), "quartet_limit_hits_total{limit=\"origin\"}"), 2);
}

TEST(HardeningTest, AConnectionCapPerAddressClosesTheExcessAndLetsOtherAddressesIn) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server(Sqlite(dir), dir.Path() / "secret", 0,
                                      {"--max-connections-per-address", "4", "--metrics-from",
                                       "127.0.0.2"});
    std::vector<std::unique_ptr<testsupport::WsTestClient>> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(std::make_unique<testsupport::WsTestClient>(server.Port()));
    // An excess connection is closed without any HTTP answer, which the client sees as an
    // exception rather than a status.
    EXPECT_ANY_THROW(HttpGet(server.Port(), "/health"));
    EXPECT_EQ(HttpGet(server.Port(), "/health", {}, "127.0.0.2").result_int(), 200);
    for (auto& c : held) EXPECT_EQ(c->Call({{"op", "ping"}})["ok"], true);
    held.pop_back();
    // The place is given back once the server has seen the close.
    EXPECT_TRUE(HealthyWithin(server.Port(), std::chrono::seconds(1)));
    EXPECT_GE(Metric(server.Port(), "quartet_limit_hits_total{limit=\"connections_per_address\"}",
                     "127.0.0.2"),
              1);
}

TEST(HardeningTest, RunningOutOfDescriptorsNeitherSpinsNorStopsTheServer) {
    testsupport::TempDir dir;
    testsupport::ServerProcess server(Sqlite(dir), dir.Path() / "secret", 0, {}, 96);
    // The context is declared before the sockets that use it, so it is destroyed after them.
    net::io_context ioc;
    std::vector<tcp::socket> flood;
    for (int i = 0; i < 200; ++i) {
        flood.emplace_back(ioc);
        // The overload with an error code is used because some of the 200 connections may fail,
        // and that must not end the test.
        beast::error_code ec;
        flood.back().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server.Port()), ec);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double before = server.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A loop retrying a failing accept without a pause would burn close to a full CPU second in
    // this one second of waiting. The 300 ms before it keep the cost of the flood itself out of
    // the measurement.
    EXPECT_LT(server.CpuSeconds() - before, 0.3) << "the server spins while descriptors are out";
    ASSERT_TRUE(server.Running());
    // Closing the client ends lets the server get its descriptors back; it must then recover
    // without a restart.
    flood.clear();
    EXPECT_TRUE(HealthyWithin(server.Port(), std::chrono::seconds(2)));
}

TEST(HardeningTest, ListenersThatStopReadingAreClosedWithinTheOutgoingBudget) {
    testsupport::TempDir dir;
    // This is 32 MiB, while 40 listeners with about 4 MB of rooms each would need some 160 MB. The
    // anonymous quota is raised to 8 MiB so that the single writer can store those rooms at all.
    constexpr std::size_t kBudget = 32u << 20;
    // Forty strangers sign up from one address here; that limit is tested elsewhere.
    testsupport::ServerProcess server(
        Sqlite(dir), dir.Path() / "secret", 0,
        {"--max-queued-bytes-total", std::to_string(kBudget), "--rate-sign-ups", "0",
         "--rate-sign-ups-hourly", "0", "--quota-anonymous-bytes", std::to_string(8u << 20)});
    testsupport::WsTestClient writer(server.Port());
    auto uid = writer.SignInAnonymously();
    json kept{{"FacebookId", "Kept"}};
    ASSERT_EQ(writer.Call({{"op", "set"}, {"path", "users/" + uid}, {"data", kept}})["ok"], true);
    // About 4 MB of rooms, all of it visible to every listener.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(writer.Call({{"op", "add"},
                               {"path", "allPlayRooms"},
                               {"data", {{"Pad", std::string(100000, 'p')}, {"n", i}}}})["ok"],
                  true);
    std::vector<std::unique_ptr<testsupport::NonReadingListener>> sleepers;
    for (int i = 0; i < 40; ++i)
        sleepers.push_back(
            std::make_unique<testsupport::NonReadingListener>(server.Port(), "allPlayRooms"));
    std::string room =
        writer.Call({{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"n", 0}}}})["docId"];
    double peakQueued = 0;
    // Each write changes the number, so each is a new snapshot of about 100 kB for every listener.
    // The gauge is sampled after each write, so a peak between two samples goes unseen.
    for (int i = 0; i < 30; ++i) {
        auto r = writer.Call({{"op", "set"},
                              {"path", "allPlayRooms/" + room},
                              {"data", {{"Pad", std::string(100000, 'q')}, {"n", i}}}});
        ASSERT_EQ(r["ok"], true) << r;
        peakQueued = std::max(peakQueued, Metric(server.Port(), "quartet_outgoing_queued_bytes"));
    }
    // Memory itself is measured by the benchmark; here, what the server holds for them.
    EXPECT_LE(peakQueued, double(kBudget)) << "outgoing data is buffered past its budget";
    EXPECT_GE(Metric(server.Port(), "quartet_limit_hits_total{limit=\"outgoing_total\"}"), 1);
    // Fewer than half of the 40 may be left, and the count also includes the writer and the
    // connection asking for the metrics.
    EXPECT_LT(Metric(server.Port(), "quartet_connections"), 20) << "the sleepers stay open";
    ExpectServing(server.Port(), uid, kept);
}

}  // namespace
