// quartet-server when its PostgreSQL goes away and comes back: it backs off instead of
// hammering the database, answers `unavailable`, and serves again on the first request
// after recovery, stale pooled connections or not; its listeners then hear what other
// instances wrote meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "support/RawHttp.hpp"
#include "support/ServerProcess.hpp"
#include "support/TcpProxy.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;

std::string Code(const json& r) {
    if (r.value("ok", false)) return "ok";
    if (r.value("timeout", false)) return "no answer";
    return r.contains("error") ? r["error"].value("code", "?") : "?";
}

class PostgresOutage : public ::testing::Test {
  protected:
    void SetUp() override {
        url = testsupport::FreshPostgresDatabase("quartet_outage_" + std::to_string(getpid()));
        if (url.empty()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
        auto at = url.rfind(':', url.find('/', url.find('@')));
        proxy = std::make_unique<testsupport::TcpProxy>(
            static_cast<unsigned short>(std::stoi(url.substr(at + 1))));
        server = std::make_unique<testsupport::ServerProcess>(
            testsupport::WithPort(url, proxy->Port()), dir.Path() / "secret", 0,
            std::vector<std::string>{}, 0, ServerLog());
    }
    std::filesystem::path ServerLog() const { return dir.Path() / "server.log"; }
    // The server's log lines that contain `text`.
    int LoggedLines(const std::string& text) const {
        std::ifstream in(ServerLog());
        int count = 0;
        for (std::string line; std::getline(in, line);) count += line.find(text) != line.npos;
        return count;
    }
    // Signs `client` in and writes and reads its user document, which leaves the writer and
    // a pooled reader with connections an outage will make stale; the path, or "" on failure.
    std::string WrittenAndRead(testsupport::WsTestClient& client) {
        std::string doc = "users/" + client.SignInAnonymously();
        EXPECT_EQ(Code(client.Call({{"op", "set"}, {"path", doc}, {"data", {{"n", 1}}}})), "ok");
        EXPECT_EQ(Code(client.Call({{"op", "get"}, {"path", doc}})), "ok");
        return HasFailure() ? "" : doc;
    }
    std::string url;
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TcpProxy> proxy;
    std::unique_ptr<testsupport::ServerProcess> server;
};

TEST_F(PostgresOutage, TheServerBacksOffAnswersUnavailableAndRecoversOnTheFirstRequest) {
    testsupport::WsTestClient client(server->Port());
    std::string doc = WrittenAndRead(client);
    if (doc.empty()) return;

    proxy->Down();
    auto started = std::chrono::steady_clock::now();
    double cpuBefore = server->CpuSeconds();
    std::set<std::string> codes;
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(2)) {
        codes.insert(Code(client.Call({{"op", "get"}, {"path", doc}})));
        codes.insert(Code(client.Call({{"op", "set"}, {"path", doc}, {"data", {{"n", 2}}}})));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(codes, (std::set<std::string>{"unavailable"}));
    // Doubling from 50 ms to 2 s is a handful of attempts in 2 s, not thousands.
    EXPECT_LT(proxy->RefusedAttempts(), 40);
    EXPECT_LT(server->CpuSeconds() - cpuBefore, 0.5);
    EXPECT_EQ(Code(client.Call({{"op", "ping"}})), "ok") << "the server itself still answers";

    proxy->Up();
    std::string code;
    for (int i = 0; i < 60 && code != "ok"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        code = Code(client.Call({{"op", "get"}, {"path", doc}}));
    }
    ASSERT_EQ(code, "ok") << "no recovery after the database came back";

    // Connections that died while pooled are replaced and the request is tried again once.
    proxy->CutTunnels();
    EXPECT_EQ(Code(client.Call({{"op", "get"}, {"path", doc}})), "ok");
    EXPECT_EQ(Code(client.Call({{"op", "set"}, {"path", doc}, {"data", {{"n", 3}}}})), "ok");
    EXPECT_EQ(client.Call({{"op", "get"}, {"path", doc}})["data"]["n"], 3) << "a write was lost";
}

TEST_F(PostgresOutage, ASilentLinkIsAnsweredUnavailableWithinSecondsAndLoggedOnce) {
    testsupport::WsTestClient client(server->Port());
    std::string doc = WrittenAndRead(client);
    if (doc.empty()) return;

    proxy->Silence();
    for (int round = 0; round < 2; ++round) {
        for (json request : {json{{"op", "get"}, {"path", doc}},
                             json{{"op", "set"}, {"path", doc}, {"data", {{"n", 2}}}}}) {
            SCOPED_TRACE(request.dump());
            auto started = std::chrono::steady_clock::now();
            auto answer = client.Call(request, std::chrono::seconds(30));
            auto waited = std::chrono::steady_clock::now() - started;
            EXPECT_EQ(Code(answer), "unavailable");
            EXPECT_LT(waited, std::chrono::seconds(10));
        }
    }
    EXPECT_EQ(LoggedLines("PostgreSQL unreachable ("), 1) << "the outage is logged once";

    proxy->Up();
    std::string code;
    for (int i = 0; i < 100 && code != "ok"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        code = Code(client.Call({{"op", "set"}, {"path", doc}, {"data", {{"n", 3}}}}));
    }
    ASSERT_EQ(code, "ok") << "no recovery after the link came back";
    EXPECT_EQ(client.Call({{"op", "get"}, {"path", doc}})["data"]["n"], 3);
}

TEST_F(PostgresOutage, HealthStaysOkWhileReadyFollowsTheDatabase) {
    auto status = [&](const char* path) {
        return testsupport::HttpGet(server->Port(), path).result_int();
    };
    EXPECT_EQ(status("/ready"), 200);
    proxy->Down();
    EXPECT_EQ(status("/ready"), 503);
    EXPECT_EQ(status("/health"), 200) << "the process itself is alive";
    proxy->Up();
    int ready = 0;
    for (int i = 0; i < 60 && ready != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ready = status("/ready");
    }
    EXPECT_EQ(ready, 200) << "not ready again after the database came back";
}

TEST_F(PostgresOutage, TheFirstRequestsAfterABlipAreServedWhileTheBackOffStillWaits) {
    testsupport::WsTestClient client(server->Port());
    std::string doc = WrittenAndRead(client);
    if (doc.empty()) return;
    // Nothing asks meanwhile, so only the notification listener fails, again and again,
    // and the back-off it shares grows to most of a second; the pooled reader and the
    // writer are dead but not yet known to be.
    proxy->Down();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    proxy->Up();
    EXPECT_EQ(Code(client.Call({{"op", "get"}, {"path", doc}})), "ok");
    EXPECT_EQ(Code(client.Call({{"op", "set"}, {"path", doc}, {"data", {{"n", 2}}}})), "ok");
    EXPECT_EQ(client.Call({{"op", "get"}, {"path", doc}})["data"]["n"], 2);
}

TEST_F(PostgresOutage, ListenersHearWhatOtherInstancesWroteWhileTheirDatabaseWasAway) {
    testsupport::ServerProcess direct(url, dir.Path() / "secret");
    testsupport::WsTestClient onCut(server->Port()), onOther(direct.Port());
    onCut.SignInAnonymously();
    onOther.SignInAnonymously();
    auto add = [&](int round) {
        return onOther
            .Call({{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"Round", round}}}})["docId"]
            .get<std::string>();
    };
    auto kept = add(1), dropped = add(1);
    auto doc = onCut.Call({{"op", "listen"}, {"path", "allPlayRooms/" + kept}});
    ASSERT_EQ(doc["ok"], true);
    ASSERT_EQ(onCut.Call({{"op", "listen"}, {"path", "allPlayRooms"}})["ok"], true);
    ASSERT_TRUE(onCut.NextPush() && onCut.NextPush()) << "no first snapshots";

    proxy->Down();
    // Long enough for the cut instance to notice its notification connection is gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(
        onOther.Call(
            {{"op", "update"}, {"path", "allPlayRooms/" + kept}, {"data", {{"Round", 2}}}})["ok"],
        true);
    ASSERT_EQ(onOther.Call({{"op", "delete"}, {"path", "allPlayRooms/" + dropped}})["ok"], true);
    auto added = add(3);
    proxy->Up();

    std::optional<int> docRound;
    std::map<std::string, json> seen;  // by room id: its last change in the collection
    while (!docRound || seen.size() < 3) {
        auto push = onCut.NextPush(std::chrono::seconds(10));
        ASSERT_TRUE(push) << "the cut instance never told its listeners what it missed";
        if ((*push)["listener"] == doc["listener"]) {
            docRound = (*push)["data"]["Round"];
            continue;
        }
        for (const auto& change : (*push)["changes"]) seen[change["id"]] = change;
    }
    EXPECT_EQ(docRound, 2);
    EXPECT_EQ(seen[kept]["data"]["Round"], 2);
    EXPECT_EQ(seen[dropped].value("deleted", false), true);
    EXPECT_EQ(seen[added]["data"]["Round"], 3);
}

}  // namespace
