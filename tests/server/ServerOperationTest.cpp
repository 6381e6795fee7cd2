// What an operator does with quartet-server: one server per SQLite file, announcing a new
// app version, readiness and the service manager's notifications, SIGHUP, backups and moving
// to PostgreSQL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <thread>

#include "support/RawHttp.hpp"
#include "support/RunProgram.hpp"
#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;
using testsupport::HttpGet;
using testsupport::ResultCode;
using testsupport::RunProgram;
using testsupport::WsTestClient;

// Runs the quartet-server program on stores in a temporary directory and checks what its operator
// sees: exit codes, error output, HTTP answers, notifications and log lines. Start gives a server
// that runs until its pointer is reset or leaves scope, while Run is for commands that end by
// themselves. Write leaves a document and a session token, and Get reads the document back with
// that token, also from a copied or migrated store, because the servers share one secret file.
// Tests that move data end one server before they start the next.
class ServerOperation : public ::testing::Test {
  protected:
    // Declared first because the secret's path and the database URL are built from it, and members
    // are initialised in the order of their declaration.
    testsupport::TempDir dir;
    std::filesystem::path secret = dir.Path() / "secret";
    std::string db = "sqlite:" + (dir.Path() / "server.db").string();

    std::unique_ptr<testsupport::ServerProcess> Start(const std::string& url,
                                                      std::vector<std::string> args = {}) {
        return std::make_unique<testsupport::ServerProcess>(url, secret, 0, std::move(args));
    }
    // Runs quartet-server to its end with `args`.
    testsupport::ProgramResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), testsupport::ServerBinary());
        return RunProgram(args, {}, std::chrono::seconds(30));
    }
    // A document a user wrote, and the user's session token to read it with.
    struct Written {
        std::string doc, token;
    };
    // Signs in anonymously and writes {"n": n} into the user's document.
    static Written Write(unsigned short port, int n) {
        WsTestClient client(port);
        auto session = client.Call({{"op", "auth.anonymous"}});
        EXPECT_EQ(ResultCode(session), "ok") << session;
        // value() gives "" for a missing uid, so a failed sign-in is reported by the check above
        // and does not end in an exception here.
        std::string doc = "users/" + session.value("uid", "");
        auto r = client.Call({{"op", "set"}, {"path", doc}, {"data", {{"n", n}}}});
        EXPECT_EQ(ResultCode(r), "ok") << r;
        // The client closes its connection on return, so the token is what lets Get come back
        // later as the same user.
        return {doc, session.value("token", "")};
    }
    // Reads `written` back as its writer (the same secret file signs every server here).
    static json Get(unsigned short port, const Written& written) {
        WsTestClient client(port);
        auto resumed = client.Call({{"op", "auth.resume"}, {"token", written.token}});
        EXPECT_EQ(ResultCode(resumed), "ok") << resumed;
        return client.Call({{"op", "get"}, {"path", written.doc}});
    }
    // Reads on a connection that has not signed in, so app/version has to be readable without a
    // session.
    static json GetVersion(unsigned short port) {
        WsTestClient client(port);
        return client.Call({{"op", "get"}, {"path", "app/version"}});
    }
};

TEST_F(ServerOperation, ASecondServerOnTheSameSqliteFileRefusesToStart) {
    auto first = Start(db);
    // Port 0 lets the system pick a free port, so a port clash cannot be what stops the second
    // server. Run suits it because it is expected to exit.
    auto second = Run({"--db", db, "--secret-file", secret.string(), "--listen", "127.0.0.1:0"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("another quartet-server uses"), std::string::npos) << second.err;
    // The first one serves on.
    EXPECT_EQ(HttpGet(first->Port(), "/health").result_int(), 200);
}

TEST_F(ServerOperation, AHigherVersionCodeGivenAtStartReplacesTheStoredOne) {
    struct Step {
        const char* name;
        int code;
        const char* storedName;
        int storedCode;
    };
    // The steps share one database and depend on their order. Once 1.2 with code 3 is stored, a
    // start with 1.1 and code 2 leaves it as it is, since 2 is below 3.
    const Step steps[] = {
        {"1.0", 1, "1.0", 1},
        {"1.2", 3, "1.2", 3},  // announced
        {"1.1", 2, "1.2", 3},  // an older binary started again does not take it back
        {"1.2", 3, "1.2", 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // This server ends with each round of the loop, before the next one opens the same file.
        auto server = Start(
            db, {"--app-version-name", step.name, "--app-version-code", std::to_string(step.code)});
        auto version = GetVersion(server->Port());
        EXPECT_EQ(version["data"]["Name"], step.storedName) << version;
        EXPECT_EQ(version["data"]["Code"], step.storedCode) << version;
    }
}

// A datagram socket standing in for the service manager's notification socket.
class NotifySocket {
  public:
    explicit NotifySocket(const std::filesystem::path& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // The socket has to be bound before the server starts, so that the first message finds a
        // receiver. Messages then queue here until Next takes them.
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Limits each recv to ten seconds. After that recv returns -1 and Next answers "", so a
        // missing message fails a comparison and does not hang the test.
        timeval wait{10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~NotifySocket() { close(fd_); }
    // The next message, or "" after ten seconds.
    std::string Next() {
        char buffer[512];
        // One recv takes one whole datagram, so two messages sent close together are not joined. A
        // message over 512 bytes would be cut short.
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, std::size_t(n)) : "";
    }

  private:
    std::filesystem::path path_;
    int fd_;
};

TEST_F(ServerOperation, TheServiceManagerHearsReadyReloadingAndStopping) {
    NotifySocket manager(dir.Path() / "notify");
    // Set only around the start, so that this server finds the socket in its environment and
    // nothing started later does.
    setenv("NOTIFY_SOCKET", (dir.Path() / "notify").c_str(), 1);
    auto server = Start(db);
    unsetenv("NOTIFY_SOCKET");
    EXPECT_EQ(manager.Next(), "READY=1");
    kill(server->Pid(), SIGHUP);
    // The messages are read in the order they were sent, so this also checks that the reload is
    // announced before the server calls itself ready again.
    EXPECT_EQ(manager.Next(), "RELOADING=1");
    EXPECT_EQ(manager.Next(), "READY=1");
    kill(server->Pid(), SIGTERM);
    EXPECT_EQ(manager.Next(), "STOPPING=1");
}

TEST_F(ServerOperation, ReadyAnswersOnceTheStoreAnswers) {
    auto server = Start(db);
    // Asked once, without polling, so the server has to be ready by the time Start returns.
    auto ready = HttpGet(server->Port(), "/ready");
    EXPECT_EQ(ready.result_int(), 200);
    EXPECT_EQ(json::parse(ready.body())["status"], "ready");
}

TEST_F(ServerOperation, SighupReopensTheLogAndTheServerServesOn) {
    const auto log = dir.Path() / "server.log";
    auto server = Start(db, {"--log-file", log.string()});
    // A file that is open stays open under its new name, so nothing exists at `log` until the
    // server opens that path again. The loop below gives it up to 100 times 50 ms, five seconds.
    std::filesystem::rename(log, dir.Path() / "server.log.1");
    kill(server->Pid(), SIGHUP);
    // The reopened file gets the lines that follow.
    for (int i = 0; i < 100 && !std::filesystem::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // SIGHUP ends a process that does not handle it, so still running is part of the check.
    EXPECT_TRUE(server->Running());
    EXPECT_EQ(HttpGet(server->Port(), "/health").result_int(), 200);
    Write(server->Port(), 1);
    EXPECT_TRUE(std::filesystem::exists(log));
}

TEST_F(ServerOperation, ABackupTakenWhileTheServerWritesHoldsEveryAcknowledgedWrite) {
    // Twenty writers sign up within a second.
    auto server = Start(db, {"--rate-sign-ups", "0"});
    std::vector<Written> docs;
    // Write returns after the server's answer, so the twenty documents are acknowledged before the
    // backup begins.
    for (int n = 0; n < 20; ++n) docs.push_back(Write(server->Port(), n));
    const auto copy = dir.Path() / "backup.db";
    // The server still has the file open: unlike a second server or a migration, a backup is
    // allowed beside it.
    auto backup = Run({"--db", db, "backup", copy.string()});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    // A second backup never overwrites the first.
    EXPECT_EQ(Run({"--db", db, "backup", copy.string()}).exitCode, 1);
    server.reset();
    auto restored = Start("sqlite:" + copy.string());
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(Get(restored->Port(), docs[std::size_t(n)])["data"]["n"], n);
}

TEST_F(ServerOperation, BackupOfPostgresSaysWhatToRunInstead) {
    // This test does not skip when PostgreSQL is absent, so the advice has to come without a
    // database to connect to.
    auto backup = Run({"--db", "postgresql://127.0.0.1/quartet", "backup", "out.dump"});
    EXPECT_EQ(backup.exitCode, 1);
    EXPECT_NE(backup.err.find("pg_dump"), std::string::npos) << backup.err;
}

TEST_F(ServerOperation, MigrateMovesEveryDocumentWithItsVersion) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // database.
    const std::string pg =
        testsupport::FreshPostgresDatabase("quartet_migrate_" + std::to_string(getpid()));
    if (pg.empty()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
    Written doc;
    json before;
    {
        auto server = Start(db);
        doc = Write(server->Port(), 7);
        before = Get(server->Port(), doc);
        // Not while a server uses the file: what it writes meanwhile would be lost.
        EXPECT_EQ(Run({"migrate", "--from", db, "--to", pg}).exitCode, 1);
    }
    // The block above has ended its server, so the file is free and the same command now succeeds.
    auto moved = Run({"migrate", "--from", db, "--to", pg});
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    // Into a database that holds documents: refused.
    EXPECT_EQ(Run({"migrate", "--from", db, "--to", pg}).exitCode, 1);
    auto server = Start(pg);
    auto after = Get(server->Port(), doc);
    EXPECT_EQ(after["data"], before["data"]);
    EXPECT_EQ(after["version"], before["version"]);
    // New writes get versions after every moved one.
    Written newDoc = Write(server->Port(), 8);
    // If versions started afresh in the new store, a later write could get a number already used,
    // and an ifVersion condition could match the wrong state.
    EXPECT_GT(Get(server->Port(), newDoc)["version"].get<std::int64_t>(),
              before["version"].get<std::int64_t>());
    // And back again, into a new SQLite file.
    server.reset();
    // A target that holds documents is refused, so the way back needs a new file and cannot reuse
    // the first one.
    const std::string back = "sqlite:" + (dir.Path() / "back.db").string();
    ASSERT_EQ(Run({"migrate", "--from", pg, "--to", back}).exitCode, 0);
    auto again = Start(back);
    EXPECT_EQ(Get(again->Port(), doc)["version"], before["version"]);
}

TEST_F(ServerOperation, MetricsTellTheProcessTheBuildTheRoomsAndTheUsersSignedIn) {
    auto server = Start(db);
    auto scrape = [&] { return HttpGet(server->Port(), "/metrics").body(); };
    // The newline before and the space after make the whole series name match, not a comment line
    // or a longer name. For process_open_fds, 16 characters, the number starts 18 past the match.
    // A missing series gives -1, which fails the checks below.
    auto value = [](const std::string& text, const std::string& series) {
        auto at = text.find("\n" + series + " ");
        return at == std::string::npos ? -1.0 : std::stod(text.substr(at + series.size() + 2));
    };
    {
        WsTestClient client(server->Port());
        client.SignInAnonymously();
        // One player of two in State 0 is what the server is expected to count as a waiting room.
        auto room = client.Call({{"op", "add"},
                                 {"path", "allPlayRooms"},
                                 {"data", {{"NumOfPlayers", 2}, {"UserCount", 1}, {"State", 0}}}});
        ASSERT_EQ(ResultCode(room), "ok") << room;
        auto text = scrape();
        EXPECT_EQ(value(text, "quartet_users_signed_in"), 1) << text;
        EXPECT_EQ(value(text, "quartet_rooms{state=\"waiting\"}"), 1) << text;
        EXPECT_EQ(value(text, "quartet_rooms{state=\"in_play\"}"), 0) << text;
        EXPECT_GT(value(text, "process_resident_memory_bytes"), 1e6) << text;
        EXPECT_GT(value(text, "process_open_fds"), 3) << text;
        EXPECT_GE(value(text, "process_cpu_seconds_total"), 0) << text;
        const double started = value(text, "process_start_time_seconds");
        const double now = double(std::time(nullptr));
        // A missing series would give -1, which is far more than 120 seconds from now, so it fails
        // here too.
        EXPECT_LT(std::abs(now - started), 120) << text;
        EXPECT_NE(text.find("quartet_build_info{version=\""), std::string::npos) << text;
        EXPECT_NE(text.find("le=\"0.0005\""), std::string::npos) << text;
    }
    // The connection is gone, and its user with it.
    double signedIn = -1;
    // The server may notice the closed connection a little later, so this polls for up to 100
    // times 20 ms, two seconds. Starting from -1 makes sure that at least one scrape is taken.
    for (int i = 0; i < 100 && signedIn != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        signedIn = value(scrape(), "quartet_users_signed_in");
    }
    EXPECT_EQ(signedIn, 0);
}

TEST_F(ServerOperation, AJsonLogHasOneObjectALineWithTimeAndLevelAndNoSecret) {
    const auto log = dir.Path() / "server.log";
    {
        // The inner block ends the client and then the server before the log is read, so the line
        // about stopping is already in it.
        auto server = Start(db, {"--log-file", log.string(), "--log-format", "json"});
        WsTestClient client(server->Port());
        auto made = client.Call({{"op", "social.signUp"},
                                 {"handle", "ann"},
                                 {"name", "Ann"},
                                 {"password", "correct horse"}});
        ASSERT_EQ(ResultCode(made), "ok") << made;
        client.Call({{"op", "social.login"}, {"handle", "ann"}, {"password", "wrong horse"}});
        client.Call({{"op", "auth.social"}, {"accessToken", made["accessToken"]}});
    }
    std::ifstream in(log);
    std::string text, line;
    std::vector<std::string> messages;
    while (std::getline(in, line)) {
        text += line + "\n";
        // With exceptions turned off, a line that is not JSON gives a discarded value, which is
        // not an object, so the assertion can print the line.
        auto entry = json::parse(line, nullptr, false);
        ASSERT_TRUE(entry.is_object()) << line;
        EXPECT_TRUE(entry["time"].get<std::string>().ends_with("Z")) << line;
        EXPECT_TRUE(entry["level"] == "info" || entry["level"] == "error") << line;
        messages.push_back(entry["message"]);
    }
    // Compares only the start of a message, because the rest, such as a port or a user id, changes
    // from run to run.
    auto logged = [&](const std::string& start) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.starts_with(start); });
    };
    for (const char* start :
         {"quartet-server listening on", "signed up ann as user", "refused the log-in of ann",
          "signed in user", "quartet-server stopped"})
        EXPECT_TRUE(logged(start)) << start << "\n" << text;
    std::ifstream secretFile(secret);
    std::string secretText;
    std::getline(secretFile, secretText);
    // Both passwords, the right one and the wrong one, contain "horse", so one search covers them.
    // An empty secret would be found at position 0, so a secret file that could not be read fails
    // the check.
    for (const std::string& secretPart : {std::string("horse"), secretText})
        EXPECT_EQ(text.find(secretPart), std::string::npos) << secretPart;
}

}  // namespace
