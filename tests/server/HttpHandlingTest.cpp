// Plain HTTP handling without sockets: what strangers may send, who may read /metrics, and
// which browser origins may open a WebSocket.
#include "server/HttpSession.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "server/SqliteStore.hpp"
#include "support/ServerProcess.hpp"

namespace {

using nlohmann::json;
namespace http = server::http;
namespace net = server::net;

// Calls the HTTP handler, the admission of connections and the origin check as plain functions, so
// peer addresses can be made up instead of connected from. All of them work on a SharedState,
// which holds the network options and wraps the one DocumentService of the fixture. The GET helper
// builds a new state for each call, while request counters live on in the service between calls.
// Tests about admission keep one state of their own, because the places taken are counted there.
// Members are declared in order of use: directory, store, signer, service.
class HttpHandlingTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    server::SqliteStore store{(dir.Path() / "db").string()};
    server::TokenSigner signer{std::string(32, 'k')};
    server::DocumentService service{store, signer, server::ServiceConfig{.scryptLogN = 10}};

    http::response<http::string_body> Get(const std::string& target,
                                          const std::string& from = "127.0.0.1",
                                          server::NetOptions options = {}) {
        server::SharedState state(service, std::move(options));
        // Beast writes the HTTP version as a number, so 11 means HTTP/1.1.
        http::request<http::string_body> req{http::verb::get, target, 11};
        return server::HandleHttp(req, state, net::ip::make_address(from));
    }
};

// A code of "ok" means that the name is accepted and must come back unchanged; other codes are the
// expected error.
struct NameCase {
    const char* name;
    const char* code;
};

TEST_F(HttpHandlingTest, SignUpRefusesDisplayNamesThatAreNotUtf8) {
    const NameCase cases[] = {
        {"\xff", "invalid_argument"},              // a byte that never starts a character
        {"ann\xc3", "invalid_argument"},           // a character cut short
        {"\xc0\x80", "invalid_argument"},          // an overlong NUL
        {"\xed\xa0\x80", "invalid_argument"},      // a surrogate half
        {"\xf4\x90\x80\x80", "invalid_argument"},  // past U+10FFFF
        {"\xc3\xa9mile", "ok"},
        {"\xe2\x82\xac sign", "ok"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::promise<std::string> answered;
        // Each case gets a handle of its own, so that no refusal can be due to a handle already
        // taken.
        json args{{"handle", "user" + std::to_string(n++)}, {"password", "12345678"}};
        // The JSON library stores a string without checking its encoding and objects only when
        // writing it out. That is how invalid bytes can reach the service here.
        args["name"] = std::string(c.name);
        service.SocialRequest(
            "social.signUp", args, "", [&](const std::variant<json, protocol::Error>& result) {
                auto* error = std::get_if<protocol::Error>(&result);
                // On success the name itself is handed on, so the comparison below also catches a
                // name that was accepted but altered.
                answered.set_value(error ? error->code
                                         : std::get<json>(result)["name"].get<std::string>());
            });
        std::string got = answered.get_future().get();
        EXPECT_EQ(got, std::string(c.code) == "ok" ? c.name : c.code) << c.name;
    }
}

TEST_F(HttpHandlingTest, MetricsAreServedToLocalhostAndToNamedAddressesOnly) {
    EXPECT_EQ(Get("/metrics").result_int(), 200);
    EXPECT_EQ(Get("/metrics", "::1").result_int(), 200);
    // An IPv4 address mapped into IPv6 is what a dual-stack socket reports for an IPv4 peer, so it
    // must count as plain 127.0.0.1.
    EXPECT_EQ(Get("/metrics", "::ffff:127.0.0.1").result_int(), 200);
    EXPECT_EQ(Get("/metrics", "192.0.2.7").result_int(), 403);
    EXPECT_EQ(Get("/metrics", "127.0.0.2").result_int(), 403) << "another loopback address";
    server::NetOptions named;
    named.metricsFrom = {"192.0.2.7"};
    EXPECT_EQ(Get("/metrics", "192.0.2.7", named).result_int(), 200);
    EXPECT_EQ(Get("/metrics", "::ffff:192.0.2.7", named).result_int(), 200);
    EXPECT_EQ(Get("/metrics", "192.0.2.8", named).result_int(), 403);
    named.metricsFrom = {"not-an-address"};
    // An entry that cannot be parsed raises an error even for a caller on localhost, rather than
    // being skipped silently.
    EXPECT_THROW(Get("/metrics", "127.0.0.1", named), std::invalid_argument);
}

TEST_F(HttpHandlingTest, MetricsCountRequestsByOpAndResult) {
    // Counts the answers: a read is answered from a reader thread.
    struct Counting : server::Client {
        void Send(std::string) override {
            // Answers can arrive on the service's reader thread as well as on this one, so the
            // count changes only under the lock.
            std::lock_guard lock(mutex);
            ++answers;
            arrived.notify_all();
        }
        std::mutex mutex;
        std::condition_variable arrived;
        int answers = 0;
    };
    auto client = std::make_shared<Counting>();
    service.Handle(client, R"({"id":1,"op":"ping"})");
    service.Handle(client, R"({"id":2,"op":"no such op"})");
    // The client never signed in, so this read is refused as unauthenticated, yet it still counts
    // under its own op.
    service.Handle(client, R"({"id":3,"op":"get","path":"users/someone"})");
    // Made-up names under the prefixes of real ops, refused for other reasons than the name.
    const std::string junk = std::string(1000, 'j');
    service.Handle(client, json{{"id", 4}, {"op", "social." + junk}}.dump());
    service.Handle(client, json{{"id", 5}, {"op", "auth." + junk}}.dump());
    {
        std::unique_lock lock(client->mutex);
        // The metrics are read only after all five answers, or the counts would depend on timing.
        // The predicate covers answers that came before the wait began.
        ASSERT_TRUE(client->arrived.wait_for(lock, std::chrono::seconds(10),
                                             [&] { return client->answers == 5; }));
    }
    auto res = Get("/metrics");
    EXPECT_EQ(res[http::field::content_type], "text/plain; version=0.0.4");
    const auto& text = res.body();
    EXPECT_NE(text.find("quartet_requests_total{op=\"ping\",result=\"ok\"} 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("quartet_requests_total{op=\"get\",result=\"unauthenticated\"} 1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# TYPE quartet_commit_seconds histogram\n"), std::string::npos) << text;
    // The three are the unknown op and the two made-up names under "social." and "auth.". They
    // share one label, so clients cannot add series by inventing names.
    EXPECT_NE(text.find("quartet_requests_total{op=\"other\",result=\"unknown_op\"} 3\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(junk), std::string::npos) << "a stranger's op name became a series";
}

TEST_F(HttpHandlingTest, LogInsAreRateLimitedPerAddressAndFailedOnesPerAccountAndAddress) {
    server::ServiceConfig config{.scryptLogN = 10};
    // Three budgets are in play: 5 log-ins per address, 2 failures per account from one address,
    // and 4 failures per account over all addresses.
    config.rates.logInsPerAddress = 5;
    config.rates.failedLogInsPerAccount = 2;
    config.rates.failedLogInsPerAccountHourly = 4;
    server::DocumentService limited{store, signer, config};
    auto request = [&](const char* op, const char* handle, const char* password,
                       const std::string& address) {
        std::promise<std::string> answered;
        json args{{"handle", handle}, {"password", password}, {"name", handle}};
        limited.SocialRequest(op, args, address,
                              [&](const std::variant<json, protocol::Error>& result) {
                                  auto* error = std::get_if<protocol::Error>(&result);
                                  answered.set_value(error ? error->code : "ok");
                              });
        return answered.get_future().get();
    };
    // The sign-ups use an address that no later step logs in from, which keeps them apart from the
    // budgets under test.
    ASSERT_EQ(request("social.signUp", "ann", "12345678", "192.0.2.9"), "ok");
    ASSERT_EQ(request("social.signUp", "bob", "12345678", "192.0.2.9"), "ok");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(request("social.login", "ann", "12345678", "192.0.2.1"), "ok") << i;
    // The sixth log-in is refused although its password is right. The five before it passed a
    // failure budget of 2, so successes do not use that budget up.
    EXPECT_EQ(request("social.login", "ann", "12345678", "192.0.2.1"), "rate_limited");
    // Guesses from one address spend that address's budget for the account, whatever the
    // spelling of the handle; the owner elsewhere still logs in.
    EXPECT_EQ(request("social.login", "ann", "guess-one", "192.0.2.2"), "invalid_credentials");
    EXPECT_EQ(request("social.login", "ANN", "guess-two", "192.0.2.2"), "invalid_credentials");
    // Two failures have spent this address's budget, so even the right password is refused. This
    // refusal must not count as a failure: the account stands at 2 of 4, and only then do the next
    // two guesses still get invalid_credentials.
    EXPECT_EQ(request("social.login", "Ann", "12345678", "192.0.2.2"), "rate_limited");
    EXPECT_EQ(request("social.login", "ann", "12345678", "192.0.2.5"), "ok");
    // Guesses from many addresses meet the account's slower budget across addresses.
    EXPECT_EQ(request("social.login", "ann", "guess-three", "192.0.2.3"), "invalid_credentials");
    EXPECT_EQ(request("social.login", "ann", "guess-four", "192.0.2.4"), "invalid_credentials");
    // Guesses from the second, third and fourth addresses add up to 2 + 1 + 1 = 4, so the account
    // is closed even to an address that never guessed. The next line shows that the block belongs
    // to the account, not to the address.
    EXPECT_EQ(request("social.login", "ann", "12345678", "192.0.2.6"), "rate_limited");
    EXPECT_EQ(request("social.login", "bob", "12345678", "192.0.2.6"), "ok");
}

TEST_F(HttpHandlingTest, PeersAreCountedByIPv4AddressOrIPv6Slash64) {
    server::NetOptions options;
    options.maxConnectionsPerAddress = 2;
    server::SharedState state(service, options);
    // The result owns the place in the count and gives it back when destroyed. A result that is
    // not stored therefore frees its place at the end of the statement.
    auto admit = [&](const char* address) { return state.Admit(net::ip::make_address(address)); };
    // The two addresses differ only in their lower 64 bits, so together they fill the cap of 2.
    auto a = admit("2001:db8:1:2::1"), b = admit("2001:db8:1:2:ffff:ffff:ffff:9");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(admit("2001:db8:1:2::77")) << "one subscriber's /64 is one peer";
    EXPECT_TRUE(admit("2001:db8:1:3::1")) << "the next /64 is another";
    auto c = admit("192.0.2.1"), d = admit("::ffff:192.0.2.1");
    ASSERT_TRUE(c && d);
    EXPECT_FALSE(admit("192.0.2.1")) << "a mapped IPv4 address is that address";
    EXPECT_TRUE(admit("192.0.2.2"));
    // The key keeps the first four groups and drops the other four, so all addresses of one /64
    // share it.
    EXPECT_EQ(server::AddressKey(net::ip::make_address("2001:db8:1:2:3:4:5:6")),
              "2001:db8:1:2::/64");
}

TEST_F(HttpHandlingTest, ConnectionsNobodySignedInOnHaveACapOfTheirOwn) {
    server::NetOptions options;
    options.maxUnsignedConnections = 2;
    server::SharedState state(service, options);
    auto admit = [&](const char* address) { return state.Admit(net::ip::make_address(address)); };
    auto a = admit("192.0.2.1"), b = admit("192.0.2.2");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(admit("192.0.2.3")) << "two connections nobody signed in on fill the cap";
    a->SetSignedIn(true);
    // This result is kept, because as a temporary it would free the place at once. Together with
    // the second connection it fills the cap again.
    auto c = admit("192.0.2.3");
    EXPECT_TRUE(c) << "a sign-in gives its unsigned place back";
    // A sign-out is counted even when the cap is already full: three unsigned connections are now
    // open against a cap of 2. New ones stay refused until enough of them close.
    a->SetSignedIn(false);
    EXPECT_FALSE(admit("192.0.2.4")) << "and a sign-out takes one again";
    a.reset();
    b.reset();
    // Only the third connection is left after the two resets, so one place of the two is free.
    EXPECT_TRUE(admit("192.0.2.4")) << "closed connections give theirs back";
}

// The host is what such a request would carry in its Host header. The check takes the origin
// alone, so a host that agrees with it changes nothing.
struct OriginCase {
    const char* origin;
    const char* host;
    bool allowed;
};

TEST_F(HttpHandlingTest, BrowsersComeFromLoopbackThePublicUrlOrTheListNeverByTheirHost) {
    server::NetOptions options;
    // Capitals and a trailing slash are used on purpose: browsers send origins in lower case and
    // without a path, so the settings must be normalised before they are compared.
    options.allowedOrigins = {"https://Play.Example.org/"};
    options.publicUrl = "http://Quartet.lan:8780/";
    server::SharedState state(service, options);
    // Loopback origins pass on any port, but the public URL must match with its port, so 9999
    // fails where 8780 passes. The name starting with "localhost." guards against comparing only
    // the beginning of the host.
    const OriginCase cases[] = {
        {"", "anything:8780", true},  // native clients send no Origin
        {"http://localhost:3000", "10.1.1.1:8780", true},
        {"http://127.0.0.1:8780", "10.1.1.1:8780", true},
        {"http://[::1]:8780", "10.1.1.1:8780", true},
        {"http://quartet.lan:8780", "quartet.lan:8780", true},
        {"https://play.example.org", "10.1.1.1:8780", true},
        // A name the attacker controls, rebound to this server: the Host header agrees.
        {"http://10.1.1.1:8780", "10.1.1.1:8780", false},
        {"http://rebind.evil.org:8780", "rebind.evil.org:8780", false},
        {"http://quartet.lan:9999", "quartet.lan:9999", false},
        {"https://evil.example.org", "10.1.1.1:8780", false},
        {"http://localhost.evil.org", "10.1.1.1:8780", false},
        {"null", "10.1.1.1:8780", false},
    };
    for (const auto& c : cases) EXPECT_EQ(state.MayComeFrom(c.origin), c.allowed) << c.origin;
}

TEST_F(HttpHandlingTest, AdUrlsNameThePublicUrlWhateverHostTheRequestNames) {
    server::NetOptions options;
    options.publicUrl = "https://ads.quartet.example";
    server::SharedState state(service, options, QUARTET_TEST_ADS_DIR);
    // The Host header set below names a different site, and it must not leak into the links of the
    // answer.
    http::request<http::string_body> req{http::verb::get, "/ads/vast?unit=quartet-banner", 11};
    req.set(http::field::host, "evil.example.org");
    auto body = server::HandleHttp(req, state, net::ip::make_address("127.0.0.1")).body();
    EXPECT_NE(body.find("https://ads.quartet.example/ads/picture/"), std::string::npos) << body;
    EXPECT_EQ(body.find("evil.example.org"), std::string::npos) << body;
    server::SharedState derived(service, {});
    derived.DefaultPublicUrl({net::ip::make_address("0.0.0.0"), 8780});
    EXPECT_EQ(derived.PublicUrl(), "http://127.0.0.1:8780");
}

}  // namespace
