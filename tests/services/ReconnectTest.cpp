// The real client when the service goes away and comes back: reachability, failing writes,
// restored listeners with a fresh snapshot, the remembered sign-in and push token, and what
// each new connection sends.
#include <gtest/gtest.h>

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <fstream>
#include <mutex>
#include <thread>

#include "Worlds.hpp"
#include "services/SecretSlot.hpp"
#include "support/ErrorLog.hpp"
#include "support/StubService.hpp"

namespace {

using services::DocumentSnapshot;
using services::Result;
using services::Status;

// On `context` when given, which the device's drains then run.
struct Client {
    // The cap of 100 ms on the backoff keeps retries close together, so a test that brings the
    // server back does not sit out a long pause. The grace is a parameter because one test below
    // needs it to outlast a slow server start.
    Client(unsigned short port, const std::filesystem::path& state,
           std::chrono::milliseconds grace = std::chrono::seconds(3),
           boost::asio::io_context* context = nullptr) {
        services::ConnectionOptions options;
        options.port = port;
        options.offlineGrace = grace;
        options.maxBackoff = std::chrono::milliseconds(100);
        // The device and the services must get the same pointer: the connection's work sits on
        // that context and moves only while the device runs it. With null neither has one.
        device.context = context;
        device.Use(
            services::MakeRemoteServices(options, device.queue, device.network, state, context));
    }
    testworld::Device device;
};

// The threads of this process.
int Threads() {
    // Linux lists the count on a line such as "Threads:" followed by a tab and 12. The label is
    // eight characters long, so substr(8) leaves the tab and the number, and stoi skips the tab.
    // Without such a line the result is 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
    return 0;
}

class ReconnectTest : public ::testing::Test {
  protected:
    // Declared first so that it is destroyed last: the server's database and secret lie inside it.
    testsupport::TempDir dir;
    // Kept as a member because a test that restarts the server passes the same string again, which
    // is how the data outlives the process.
    std::string db = "sqlite:" + (dir.Path() / "db").string();
    std::unique_ptr<testsupport::ServerProcess> server =
        std::make_unique<testsupport::ServerProcess>(db, dir.Path() / "secret");
};

TEST_F(ReconnectTest, ListenersComeBackWithAFreshSnapshotAndOfflineWritesFail) {
    // Read before the kill: the client keeps this port in its options, so the replacement has to
    // listen on the same one.
    unsigned short port = server->Port();
    Client c(port, dir.Path());
    auto& d = c.device;
    std::vector<std::string> tokens;
    std::vector<services::PushMessage> messages;
    d.push->AddTokenReceived([&](std::string t) { tokens.push_back(t); });
    d.push->AddMessageReceived([&](services::PushMessage m) { messages.push_back(m); });
    std::string uid = d.SignInAnonymously();
    EXPECT_TRUE(d.network.Reachable());
    // The token must be there before the server goes, since the test later writes tokens[0] into
    // the user's record and compares the others with it.
    ASSERT_TRUE(d.RunUntil([&] { return tokens.size() == 1; }));
    std::string path = "users/" + uid;
    std::vector<DocumentSnapshot> seen;
    auto registration = d.db->ListenDocument(path, [&](DocumentSnapshot s) { seen.push_back(s); });
    // This first snapshot is also what the offline read further down is answered from.
    ASSERT_TRUE(d.RunUntil([&] { return seen.size() == 1; }));

    // Killed explicitly, not left to the assignment below: make_unique starts the new process
    // before the pointer lets go of the old one, and both would want the same port.
    server->Kill();
    // Without this wait the write could still meet a client that counts as connected, and it would
    // not test the offline answer.
    ASSERT_TRUE(d.RunUntil([&] { return !d.network.Reachable(); }));
    auto offline = d.Await<Status>([&](auto done) { d.db->Set(path, {{"lost", true}}, done); });
    // A Status is true when it holds an error and false on success, so this asserts that the write
    // failed.
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->code, "unavailable");
    // A read answers from the last snapshot the listener delivered.
    auto cached = d.Await<Result<DocumentSnapshot>>([&](auto done) { d.db->Get(path, done); });
    ASSERT_TRUE(cached.Ok());
    // The record was never created, so a successful read of a missing document is the right
    // answer. It also shows that the failed write left nothing behind in what the listener knows.
    EXPECT_FALSE(cached.value.Exists());

    // A new server on the same port and database file.
    server = std::make_unique<testsupport::ServerProcess>(db, dir.Path() / "secret", port);
    ASSERT_TRUE(d.RunUntil([&] { return d.network.Reachable(); }));
    // At least two, not exactly two: the count may go on growing, and the test only needs one
    // snapshot beyond the first.
    ASSERT_TRUE(d.RunUntil([&] { return seen.size() >= 2; })) << "no snapshot after reconnecting";
    // Still missing on the new server, so the write that failed offline was not kept and sent
    // later.
    EXPECT_FALSE(seen.back().Exists());
    auto status = d.Await<Status>([&](auto done) {
        // The record carries the push token because the invitation at the end must find its way to
        // this device.
        d.db->Set(path, {{"after", true}, {"NotificationToken", tokens[0]}}, done);
    });
    EXPECT_FALSE(status) << status->message;
    // A change made after the restart reaches the old callback, so the listener is live again and
    // did not just get one snapshot.
    ASSERT_TRUE(d.RunUntil([&] { return seen.back().ContainsField("after"); }));
    registration.Stop();

    // The new connection registered the same push token, and messages for it still arrive.
    for (const auto& token : tokens) EXPECT_EQ(token, tokens[0]);
    // A new slot reads the file itself, so this checks what a later run would find, not what the
    // client holds in memory.
    EXPECT_EQ(services::SecretSlot(dir.Path() / "push.token", "the push token").Load(), tokens[0]);
    auto invited = d.Await<Status>([&](auto done) {
        // Writing this document causes a push message to the record's token, and the message names
        // the room by the document's id, r1.
        d.db->Set(path + "/myRooms/r1", {{"Challenge", true}}, done);
    });
    EXPECT_FALSE(invited) << invited->message;
    ASSERT_TRUE(d.RunUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].data.at("roomId"), "r1");
}

TEST_F(ReconnectTest, ConnectionsOnTheirOwnersContextStartNoThreadAndComeBackSignedIn) {
    boost::asio::io_context context;
    const unsigned short port = server->Port();
    // Each client gets its own state directory. With a shared one, b would find the session a has
    // saved and would not start as a separate player.
    std::filesystem::create_directories(dir.Path() / "a");
    std::filesystem::create_directories(dir.Path() / "b");
    Client a(port, dir.Path() / "a", std::chrono::seconds(3), &context);
    const std::string uid = a.device.SignInAnonymously();
    // The context's own helpers have started with the first connection; more add none.
    const int threads = Threads();
    Client b(port, dir.Path() / "b", std::chrono::seconds(3), &context);
    b.device.SignInAnonymously();
    // Exact equality: a second connection with a thread of its own would make the count one
    // higher.
    EXPECT_EQ(Threads(), threads);

    const std::string path = "users/" + uid;
    std::vector<DocumentSnapshot> seen;
    auto registration =
        a.device.db->ListenDocument(path, [&](DocumentSnapshot s) { seen.push_back(s); });
    // The count of one is the baseline; the second snapshot below can then only come after it.
    ASSERT_TRUE(a.device.RunUntil([&] { return seen.size() == 1; }));
    server->Kill();
    ASSERT_TRUE(a.device.RunUntil([&] { return !a.device.network.Reachable(); }));
    server = std::make_unique<testsupport::ServerProcess>(db, dir.Path() / "secret", port);
    ASSERT_TRUE(a.device.RunUntil([&] { return a.device.network.Reachable(); }));
    ASSERT_TRUE(a.device.RunUntil([&] { return seen.size() >= 2; }))
        << "no snapshot after reconnecting";
    // Only the signed-in user may write their record: the session came back with the link.
    auto status = a.device.Await<Status>([&](auto done) {
        a.device.db->Set(path, {{"after", true}}, done);
    });
    EXPECT_FALSE(status) << status->message;
    ASSERT_TRUE(a.device.RunUntil([&] { return seen.back().ContainsField("after"); }));
    registration.Stop();
}

// The request here is a Get. It is made while nothing listens on the port, and it has to be held
// until the server is up instead of failing at once.
TEST_F(ReconnectTest, AWriteMadeWhileTheConnectionIsComingUpWaitsForIt) {
    server->Kill();
    unsigned short port = 0;
    {
        // Started only to be given a port. The block ends it before the client is made, so the
        // client begins with a port that the real server can take over later.
        testsupport::ServerProcess probe(db, dir.Path() / "secret");
        port = probe.Port();
    }
    // Generous: a loaded machine may take a while to start the server.
    Client c(port, dir.Path(), std::chrono::seconds(20));
    // Two levels are needed: the outer optional says whether an answer has come, the inner Status
    // whether it was an error. A bare Status would look the same before the answer and after a
    // success.
    std::optional<Status> result;
    c.device.db->Get("app/version", [&](Result<DocumentSnapshot> r) { result = r.error; });
    server = std::make_unique<testsupport::ServerProcess>(db, dir.Path() / "secret", port);
    // The wait of 30 s is longer than the grace of 20 s, so a request given up at the end of the
    // grace shows as an error in the result and not as a timeout here.
    ASSERT_TRUE(c.device.RunUntil([&] { return result.has_value(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(*result) << "the read should have waited for the connection";
}

TEST_F(ReconnectTest, ASignInIsRememberedAcrossRunsUntilSignOut) {
    std::string uid;
    std::string pushToken;
    {
        // The block closes the first client before the second one opens the same state directory,
        // as two runs of the game would.
        Client first(server->Port(), dir.Path());
        first.device.push->AddTokenReceived([&](std::string t) { pushToken = t; });
        uid = first.device.SignInAnonymously();
        ASSERT_TRUE(first.device.RunUntil([&] { return !pushToken.empty(); }));
    }
    // No sign-in call follows: the user has to appear from the saved session alone.
    Client second(server->Port(), dir.Path());
    int changes = 0;
    std::string secondToken;
    // Both handlers are added before the device is first run, so the restored sign-in is counted
    // too.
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
    // That nobody gets signed in cannot be waited for with a condition, so the client runs for a
    // fixed time in which a wrongly kept session would show up.
    third.device.RunFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(third.device.auth->CurrentUser());
}

// What each connection sends, with a saved session and no saved push token at first.
TEST(ReconnectRequests, EachConnectionResumesTheSessionAndRegistersThePushTokenOnce) {
    testsupport::TempDir dir;
    services::SecretSlot(dir.Path() / "session.token", "sign-in").Save("s1");
    std::mutex mutex;
    std::vector<std::pair<int, nlohmann::json>> requests;
    // Numbers the push tokens the stub gives out, so a client that lost its token and asked anew
    // would be seen to get another one than t1.
    int issued = 0;
    testsupport::StubService stub([&](int connection, const nlohmann::json& request) {
        std::string op = request.value("op", "");
        {
            std::lock_guard lock(mutex);
            requests.emplace_back(connection, request);
        }
        std::optional<nlohmann::json> answer;
        // An empty answer makes the stub close the connection, which is how the test breaks the
        // link at a chosen moment.
        if (op == "drop") return answer;
        answer = nlohmann::json{{"id", request.value("id", 0)}, {"ok", true}};
        if (op == "auth.resume") (*answer)["uid"] = "u1";
        // The default is built before value() runs, so the counter rises on each push.register,
        // but only a request without a token gets the new one. The first gets t1; the next two
        // carry t1 and get it back, although the counter has reached 2 and then 3.
        if (op == "push.register")
            (*answer)["token"] = request.value("token", "t" + std::to_string(++issued));
        return answer;
    });
    // The push.register requests of one connection, by the token each carried ("" for none).
    auto registered = [&](int connection) {
        std::lock_guard lock(mutex);
        std::vector<std::string> tokens;
        for (const auto& [c, r] : requests)
            if (c == connection && r["op"] == "push.register")
                tokens.push_back(r.value("token", ""));
        return tokens;
    };
    auto resumes = [&](int connection) {
        std::lock_guard lock(mutex);
        return std::count_if(requests.begin(), requests.end(), [&](const auto& entry) {
            return entry.first == connection && entry.second["op"] == "auth.resume";
        });
    };

    std::vector<std::string> tokens;
    {
        Client first(stub.Port(), dir.Path());
        auto& d = first.device;
        d.push->AddTokenReceived([&](std::string t) { tokens.push_back(t); });
        // Both are awaited together because the test does not rely on which of the two answers
        // arrives first.
        ASSERT_TRUE(d.RunUntil([&] { return d.auth->CurrentUser() && tokens.size() == 1; }));
        EXPECT_EQ(d.auth->CurrentUser()->uid, "u1");
        EXPECT_EQ(resumes(1), 1);
        EXPECT_EQ(registered(1), std::vector<std::string>{""});

        d.connection->Request("drop", nlohmann::json::object(), nullptr);
        // The handler is called again with the token it already knows, so a listener must cope
        // with the same value twice.
        ASSERT_TRUE(d.RunUntil([&] { return tokens.size() == 2; }));
        EXPECT_EQ(stub.Connections(), 2);
        EXPECT_EQ(resumes(2), 1);
        EXPECT_EQ(registered(2), std::vector<std::string>{"t1"}) << "the token is kept";
        EXPECT_EQ(tokens, (std::vector<std::string>{"t1", "t1"}));
    }
    // The stub numbers connections across clients, so this one is number 3. The two tokens
    // received before stay in the list, hence the wait for three.
    Client second(stub.Port(), dir.Path());
    auto& d = second.device;
    d.push->AddTokenReceived([&](std::string t) { tokens.push_back(t); });
    ASSERT_TRUE(d.RunUntil([&] { return d.auth->CurrentUser() && tokens.size() == 3; }));
    EXPECT_EQ(resumes(3), 1);
    EXPECT_EQ(registered(3), std::vector<std::string>{"t1"}) << "the saved token, once";
}

// A handler that throws on the connection's thread (a push handler here) is logged, the
// connection starts again and the game goes on.
TEST(ReconnectRequests, AHandlerThatThrowsIsLoggedAndTheConnectionStartsAgain) {
    testsupport::StubService stub([](int connection, const nlohmann::json& request) {
        nlohmann::json ok{{"id", request.value("id", 0)}, {"ok", true}};
        // An array goes out as several messages. The push comes first, so the handler throws
        // before the ping's own answer. Only connection 1 does this; otherwise the ping after the
        // restart would fail in the same way.
        if (connection == 1 && request.value("op", "") == "ping")
            return std::optional<nlohmann::json>(
                nlohmann::json::array({{{"push", "message"}, {"data", {{"roomId", "r1"}}}}, ok}));
        return std::optional<nlohmann::json>(ok);
    });
    testsupport::ErrorLog log;
    std::atomic<bool> answered{false};  // outlives the connection and its handlers
    // Nothing in this test drains the queue, so the answer below has to arrive on the connection's
    // own thread, which is why the flag is atomic.
    engine::MainThreadQueue queue;
    services::ConnectionOptions options;
    options.port = stub.Port();
    options.maxBackoff = std::chrono::milliseconds(100);
    services::ServiceConnection connection(options, queue);
    connection.OnPushMessage([](const nlohmann::json&) { throw std::runtime_error("boom"); });
    connection.Request("ping", nlohmann::json::object(), nullptr);
    // At most 200 rounds of 50 ms, about 10 s. The ping is repeated each round, so one that gets
    // lost does not decide the test.
    for (int i = 0; i < 200 && !answered; ++i) {
        // Waiting for the second connection keeps these pings from being spent on the one that is
        // about to break.
        if (stub.Connections() >= 2)
            connection.Request("ping", nlohmann::json::object(),
                               [&](const nlohmann::json& r) { answered = r.value("ok", false); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(answered) << "the connection did not come back";
    EXPECT_TRUE(log.Has("service connection: boom"));
}

}  // namespace
