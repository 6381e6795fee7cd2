// Plain HTTP handling without sockets: what strangers may send, who may read /metrics, and
// which browser origins may open a WebSocket.
#include "server/HttpSession.hpp"

#include <gtest/gtest.h>

#include "server/SqliteStore.hpp"
#include "support/ServerProcess.hpp"

namespace {

using nlohmann::json;
namespace http = server::http;
namespace net = server::net;

class HttpHandlingTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    server::SqliteStore store{(dir.Path() / "db").string()};
    server::TokenSigner signer{std::string(32, 'k')};
    server::DocumentService service{store, signer};

    http::response<http::string_body> Get(const std::string& target,
                                          const std::string& from = "127.0.0.1",
                                          server::NetOptions options = {}) {
        server::SharedState state(service, std::move(options));
        http::request<http::string_body> req{http::verb::get, target, 11};
        return server::HandleHttp(req, state, net::ip::make_address(from));
    }
};

struct LoginCase {
    const char* query;
    int status;
    const char* name;
};

TEST_F(HttpHandlingTest, TheSocialLoginRefusesNamesThatAreNotUtf8) {
    const LoginCase cases[] = {
        {"name=%ff", 400, ""},               // a byte that never starts a character
        {"name=ann%c3", 400, ""},            // a character cut short
        {"name=%c0%80", 400, ""},            // an overlong NUL
        {"name=%ed%a0%80", 400, ""},         // a surrogate half
        {"name=%f4%90%80%80", 400, ""},      // past U+10FFFF
        {"name=%c3%a9mile", 200, "\xc3\xa9mile"},
        {"name=%e2%82%ac+sign", 200, "\xe2\x82\xac sign"},
    };
    for (const auto& c : cases) {
        auto res = Get(std::string("/social/login?") + c.query);
        EXPECT_EQ(res.result_int(), c.status) << c.query;
        auto body = json::parse(res.body(), nullptr, false);
        ASSERT_FALSE(body.is_discarded()) << c.query;
        if (c.status == 200) {
            EXPECT_EQ(body["name"], c.name) << c.query;
        }
    }
}

TEST_F(HttpHandlingTest, MetricsAreServedToLoopbackAndToNamedAddressesOnly) {
    EXPECT_EQ(Get("/metrics").result_int(), 200);
    EXPECT_EQ(Get("/metrics", "::1").result_int(), 200);
    EXPECT_EQ(Get("/metrics", "::ffff:127.0.0.1").result_int(), 200);
    EXPECT_EQ(Get("/metrics", "192.0.2.7").result_int(), 403);
    server::NetOptions named;
    named.metricsFrom = {"192.0.2.7"};
    EXPECT_EQ(Get("/metrics", "192.0.2.7", named).result_int(), 200);
    EXPECT_EQ(Get("/metrics", "::ffff:192.0.2.7", named).result_int(), 200);
    EXPECT_EQ(Get("/metrics", "192.0.2.8", named).result_int(), 403);
    named.metricsFrom = {"not-an-address"};
    EXPECT_THROW(Get("/metrics", "127.0.0.1", named), std::invalid_argument);
}

TEST_F(HttpHandlingTest, MetricsCountRequestsByOpAndResult) {
    struct Quiet : server::Client {
        void Send(std::string) override {}
    };
    auto client = std::make_shared<Quiet>();
    service.Handle(client, R"({"id":1,"op":"ping"})");
    service.Handle(client, R"({"id":2,"op":"no such op"})");
    service.Handle(client, R"({"id":3,"op":"get","path":"users/someone"})");
    auto res = Get("/metrics");
    EXPECT_EQ(res[http::field::content_type], "text/plain; version=0.0.4");
    const auto& text = res.body();
    EXPECT_NE(text.find("quartet_requests_total{op=\"ping\",result=\"ok\"} 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("quartet_requests_total{op=\"other\",result=\"unknown_op\"} 1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("quartet_requests_total{op=\"get\",result=\"unauthenticated\"} 1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# TYPE quartet_commit_seconds histogram\n"), std::string::npos) << text;
}

struct OriginCase {
    const char* origin;
    const char* host;
    bool allowed;
};

TEST_F(HttpHandlingTest, UpgradesComeFromNativeClientsTheServersOwnHostLoopbackOrTheList) {
    server::NetOptions options;
    options.allowedOrigins = {"https://Play.Example.org/"};
    server::SharedState state(service, options);
    const OriginCase cases[] = {
        {"", "anything:8780", true},  // native clients send no Origin
        {"http://localhost:3000", "10.1.1.1:8780", true},
        {"http://127.0.0.1:8780", "10.1.1.1:8780", true},
        {"http://[::1]:8780", "10.1.1.1:8780", true},
        {"http://10.1.1.1:8780", "10.1.1.1:8780", true},
        {"http://QUARTET.lan", "quartet.lan:8780", true},
        {"https://play.example.org", "10.1.1.1:8780", true},
        {"https://evil.example.org", "10.1.1.1:8780", false},
        {"http://localhost.evil.org", "10.1.1.1:8780", false},
        {"null", "10.1.1.1:8780", false},
        {"http://10.1.1.2:8780", "10.1.1.1:8780", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state.MayUpgradeFrom(c.origin, c.host), c.allowed) << c.origin << " " << c.host;
}

}  // namespace
