// The real client when the service goes away and comes back: reachability, failing writes,
// restored listeners with a fresh snapshot, and the remembered sign-in.
#include <gtest/gtest.h>

#include "Worlds.hpp"
#include "services/WsAuthService.hpp"
#include "services/WsDocumentDatabase.hpp"
#include "services/WsPushMessaging.hpp"

namespace {

using services::DocumentSnapshot;
using services::Result;
using services::Status;

struct Client {
    Client(unsigned short port, const std::filesystem::path& state,
           std::chrono::milliseconds grace = std::chrono::seconds(3)) {
        services::ConnectionOptions options;
        options.port = port;
        options.offlineGrace = grace;
        options.maxBackoff = std::chrono::milliseconds(100);
        device.Use(services::MakeRemoteServices(options, device.queue, device.network, state));
    }
    testworld::Device device;
};

class ReconnectTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    std::string db = "sqlite:" + (dir.Path() / "db").string();
    std::unique_ptr<testsupport::ServerProcess> server =
        std::make_unique<testsupport::ServerProcess>(db, dir.Path() / "secret");
};

TEST_F(ReconnectTest, ListenersComeBackWithAFreshSnapshotAndOfflineWritesFail) {
    unsigned short port = server->Port();
    Client c(port, dir.Path());
    auto& d = c.device;
    std::string uid = d.SignInAnonymously();
    EXPECT_TRUE(d.network.Reachable());
    std::string path = "users/" + uid;
    std::vector<DocumentSnapshot> seen;
    auto registration = d.db->ListenDocument(path, [&](DocumentSnapshot s) { seen.push_back(s); });
    ASSERT_TRUE(d.RunUntil([&] { return seen.size() == 1; }));

    server->Kill();
    ASSERT_TRUE(d.RunUntil([&] { return !d.network.Reachable(); }));
    auto offline = d.Await<Status>([&](auto done) { d.db->Set(path, {{"lost", true}}, done); });
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->code, "unavailable");
    // A read answers from the last snapshot the listener delivered.
    auto cached = d.Await<Result<DocumentSnapshot>>([&](auto done) { d.db->Get(path, done); });
    ASSERT_TRUE(cached.Ok());
    EXPECT_FALSE(cached.value.Exists());

    // A new server on the same port and database file.
    server = std::make_unique<testsupport::ServerProcess>(db, dir.Path() / "secret", port);
    ASSERT_TRUE(d.RunUntil([&] { return d.network.Reachable(); }));
    ASSERT_TRUE(d.RunUntil([&] { return seen.size() >= 2; })) << "no snapshot after reconnecting";
    EXPECT_FALSE(seen.back().Exists());
    auto status = d.Await<Status>([&](auto done) { d.db->Set(path, {{"after", true}}, done); });
    EXPECT_FALSE(status) << status->message;
    ASSERT_TRUE(d.RunUntil([&] { return seen.back().ContainsField("after"); }));
    registration.Stop();
}

TEST_F(ReconnectTest, AWriteMadeWhileTheConnectionIsComingUpWaitsForIt) {
    server->Kill();
    unsigned short port = 0;
    {
        testsupport::ServerProcess probe(db, dir.Path() / "secret");
        port = probe.Port();
    }
    // Generous: a loaded machine may take a while to start the server.
    Client c(port, dir.Path(), std::chrono::seconds(20));
    std::optional<Status> result;
    c.device.db->Get("app/version", [&](Result<DocumentSnapshot> r) { result = r.error; });
    server = std::make_unique<testsupport::ServerProcess>(db, dir.Path() / "secret", port);
    ASSERT_TRUE(c.device.RunUntil([&] { return result.has_value(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(*result) << "the read should have waited for the connection";
}

TEST_F(ReconnectTest, ASignInIsRememberedAcrossRunsUntilSignOut) {
    std::string uid;
    std::string pushToken;
    {
        Client first(server->Port(), dir.Path());
        first.device.push->AddTokenReceived([&](std::string t) { pushToken = t; });
        uid = first.device.SignInAnonymously();
        ASSERT_TRUE(first.device.RunUntil([&] { return !pushToken.empty(); }));
    }
    Client second(server->Port(), dir.Path());
    int changes = 0;
    std::string secondToken;
    second.device.auth->AddStateChanged([&] { ++changes; });
    second.device.push->AddTokenReceived([&](std::string t) { secondToken = t; });
    ASSERT_TRUE(
        second.device.RunUntil([&] { return second.device.auth->CurrentUser().has_value(); }));
    EXPECT_EQ(second.device.auth->CurrentUser()->uid, uid);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(second.device.RunUntil([&] { return !secondToken.empty(); }));
    EXPECT_EQ(secondToken, pushToken) << "the push token is kept too";
    second.device.auth->SignOut();
    Client third(server->Port(), dir.Path());
    third.device.RunFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(third.device.auth->CurrentUser());
}

}  // namespace
