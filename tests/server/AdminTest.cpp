// quartet-server admin on SQLite (with the server stopped) and on PostgreSQL (beside running
// servers): find users, reset a password, ban and unban, revoke sessions, list rooms in play;
// on PostgreSQL the user's live connections end at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "support/RunProgram.hpp"
#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;
using testsupport::ResultCode;
using testsupport::WsTestClient;

// Keeps one server running for the test and runs the admin commands as separate processes on the
// same database. Requests go through short-lived connections, because with SQLite the server is
// replaced around each command.
class Admin : public ::testing::TestWithParam<std::string> {
  protected:
    // `sqlite` is set first because Run depends on it. The process id in the database name keeps
    // test processes that run at the same time apart, and an empty name means that no PostgreSQL
    // was configured.
    void SetUp() override {
        sqlite = GetParam() == "sqlite";
        db = sqlite
                 ? "sqlite:" + (dir.Path() / "db").string()
                 : testsupport::FreshPostgresDatabase("quartet_admin_" + std::to_string(getpid()));
        if (db.empty()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
        Start();
    }
    // Every start uses the same database, so accounts outlast a restart; the port may not, so ask
    // `server` for it each time. The assignment would build the new process before ending the old
    // one, which is why Run resets `server` first.
    void Start() {
        server = std::make_unique<testsupport::ServerProcess>(db, dir.Path() / "secret");
    }
    // Runs an admin command; a SQLite file only while its server is stopped, as the
    // operator's guide says.
    testsupport::ProgramResult Run(std::vector<std::string> args, const std::string& input = "") {
        // Ends the server process before the command opens the file. With PostgreSQL the server
        // stays up, so there the command works beside it.
        if (sqlite) server.reset();
        // The server's own options stand before `admin`, and the command's words are appended
        // after it.
        std::vector<std::string> argv{
            testsupport::ServerBinary(), "--db", db, "--scrypt-cost", "10", "admin"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto result = testsupport::RunProgram(argv, {}, std::chrono::seconds(30), input);
        // Started again whatever the command's exit code was, so the calls that follow a refused
        // command still find a server.
        if (sqlite) Start();
        return result;
    }
    // Opens a connection for this one request and closes it on return, so no test step leans on a
    // connection that a restart or a revocation may have ended.
    json Call(json request) {
        WsTestClient client(server->Port());
        return client.Call(std::move(request));
    }
    // Logs in as "ann" in two steps, each on its own connection. The caller gets the first refusal
    // or the finished session, so a wrong password and a ban both show up as the result code of
    // one answer.
    json LogIn(const std::string& password) {
        auto login = Call({{"op", "social.login"}, {"handle", "ann"}, {"password", password}});
        if (ResultCode(login) != "ok") return login;
        return Call({{"op", "auth.social"}, {"accessToken", login["accessToken"]}});
    }
    json Resume(const json& session) {
        return Call({{"op", "auth.resume"}, {"token", session["token"]}});
    }

    testsupport::TempDir dir;
    bool sqlite = true;
    std::string db;
    std::unique_ptr<testsupport::ServerProcess> server;
};

TEST_P(Admin, FindsUsersAndRoomsResetsPasswordsBansAndRevokes) {
    ASSERT_EQ(ResultCode(Call({{"op", "social.signUp"},
                               {"handle", "ann"},
                               {"name", "Ann Lee"},
                               {"password", "correct horse"}})),
              "ok");
    auto session = LogIn("correct horse");
    const std::string uid = session["uid"];
    {
        // Both rooms are added over one connection because it has to stay signed in between
        // requests. The block closes it before the first command stops the server.
        WsTestClient client(server->Port());
        client.Call({{"op", "auth.resume"}, {"token", session["token"]}});
        // Two rooms that differ only in `State`; the `rooms` command must list just one of them.
        for (int state : {0, 1}) {
            auto added =
                client.Call({{"op", "add"},
                             {"path", "allPlayRooms"},
                             {"data", {{"NumOfPlayers", 3}, {"UserCount", 1}, {"State", state}}}});
            ASSERT_EQ(ResultCode(added), "ok") << added;
        }
    }
    // Handle, name in other capitals and uid must all lead to the same single line.
    for (const char* text : {"ann", "ANN LEE", uid.c_str()}) {
        auto found = Run({"find", text});
        EXPECT_EQ(found.exitCode, 0) << text << found.err;
        // Five fields with tabs between them: uid, handle, name, social id and state. The state is
        // "-" here and turns into "banned" after the ban below.
        EXPECT_EQ(found.out,
                  uid + "\tann\tAnn Lee\t" + std::string(session["facebookId"]) + "\t-\n")
            << text;
    }
    EXPECT_EQ(Run({"find", "nobody"}).exitCode, 1);
    auto rooms = Run({"rooms"});
    EXPECT_EQ(rooms.exitCode, 0) << rooms.err;
    EXPECT_EQ(std::count(rooms.out.begin(), rooms.out.end(), '\n'), 1) << rooms.out;
    // The room's line ends in `UserCount` over `NumOfPlayers`, here 1 of 3.
    EXPECT_NE(rooms.out.find("\t1/3\n"), std::string::npos) << rooms.out;

    ASSERT_EQ(Run({"ban", uid, "--reason", "spam"}).exitCode, 0);
    EXPECT_NE(Run({"find", "ann"}).out.find("\tbanned\n"), std::string::npos);
    EXPECT_EQ(ResultCode(Resume(session)), "invalid_token");
    // The password is right, so the refusal is about the ban and reads differently from a wrong
    // password.
    EXPECT_EQ(ResultCode(LogIn("correct horse")), "permission_denied");
    ASSERT_EQ(Run({"unban", uid}).exitCode, 0);
    EXPECT_EQ(Run({"unban", uid}).exitCode, 1) << "not banned any more";
    // Back in, as the same user; the ban's revocation still holds for the old token.
    auto again = LogIn("correct horse");
    ASSERT_EQ(ResultCode(again), "ok") << again;
    EXPECT_EQ(again["uid"], uid);
    EXPECT_EQ(ResultCode(Resume(session)), "invalid_token");

    // Aimed at the session opened after the unban, since the first one is already refused and
    // would show nothing.
    ASSERT_EQ(Run({"revoke", uid}).exitCode, 0);
    EXPECT_EQ(ResultCode(Resume(again)), "invalid_token");

    // The new password is read from standard input rather than the arguments. Its line end is not
    // part of it, as the log-in without one shows below.
    auto reset = Run({"reset-password", "ann"}, "battery staple\n");
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(ResultCode(LogIn("correct horse")), "invalid_credentials");
    EXPECT_EQ(LogIn("battery staple")["uid"], uid);
    EXPECT_EQ(Run({"reset-password", "nobody"}, "battery staple\n").exitCode, 1);
    // The command has a lower limit for the length too: five characters are refused.
    EXPECT_EQ(Run({"reset-password", "ann"}, "short\n").exitCode, 1);
}

TEST_P(Admin, RevokingOrBanningEndsTheUsersLiveConnections) {
    if (sqlite) {
        // With SQLite the server must be stopped: it would not hear the change.
        auto refused = testsupport::RunProgram(
            {testsupport::ServerBinary(), "--db", db, "admin", "revoke", "someone"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("another quartet-server uses"), std::string::npos)
            << refused.err;
        // What follows needs a running server beside the command, which a SQLite file does not
        // allow.
        return;
    }
    // A second server on the same database hears the change too.
    testsupport::ServerProcess other(db, dir.Path() / "secret");
    for (const char* action : {"revoke", "ban"}) {
        SCOPED_TRACE(action);
        // `here` and `there` sit on different servers as the same user. `bystander` shares a
        // server with `here` as another user, and must survive. Each round takes new connections
        // and a new user, so the ban does not meet what the revocation left.
        WsTestClient here(server->Port()), there(other.Port()), bystander(server->Port());
        auto session = here.Call({{"op", "auth.anonymous"}});
        const std::string uid = session["uid"];
        ASSERT_EQ(ResultCode(there.Call({{"op", "auth.resume"}, {"token", session["token"]}})),
                  "ok");
        bystander.SignInAnonymously();
        ASSERT_EQ(Run({action, uid}).exitCode, 0);
        // Waits up to 5 s (100 times 50 ms) and stops as soon as both connections are closed.
        for (int i = 0; i < 100 && (here.Open() || there.Open()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(here.Open());
        EXPECT_FALSE(there.Open());
        EXPECT_TRUE(bystander.Open());
        // An answered request shows that the connection still works, which an open state alone
        // would not.
        EXPECT_EQ(ResultCode(bystander.Call({{"op", "ping"}})), "ok");
    }
}

// One run per store; the parameter is also the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, Admin, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
