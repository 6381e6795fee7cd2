// Two quartet-server instances on one PostgreSQL database behave as one service.
#include <gtest/gtest.h>

#include <thread>

#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;

// Each test runs two server processes that are given the same database URL and the same secret
// file, with WebSocket clients connected to both ports. Something is written or signed in through
// one process and its effect is checked through the other: as pushes to listeners, as the outcome
// of two conditional commits, or as an invitation message. SetUp must find a database first;
// without one the processes are not started and the tests are skipped.
class TwoInstances : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test runs that overlap on one cluster out of each
        // other's database.
        url = testsupport::FreshPostgresDatabase("quartet_two_" + std::to_string(getpid()));
        if (url.empty())
            GTEST_SKIP()
                << "QUARTET_TEST_PG_URL is not set; start a cluster with tools/pg-cluster.sh";
        a = std::make_unique<testsupport::ServerProcess>(url, dir.Path() / "secret");
        // The shared secret path matters: the conditional write test signs in through a and
        // resumes that token through b.
        b = std::make_unique<testsupport::ServerProcess>(url, dir.Path() / "secret");
    }
    // Declared before the servers, so it is destroyed after them and outlives both.
    testsupport::TempDir dir;
    std::string url;
    std::unique_ptr<testsupport::ServerProcess> a, b;
};

TEST_F(TwoInstances, AListenerOnOneSeesWritesMadeThroughTheOther) {
    testsupport::WsTestClient onA(a->Port()), onB(b->Port());
    onA.SignInAnonymously();
    onB.SignInAnonymously();
    auto room =
        onB.Call({{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"Round", 1}}}})["docId"]
            .get<std::string>();
    auto doc = onA.Call({{"op", "listen"}, {"path", "allPlayRooms/" + room}});
    auto collection = onA.Call({{"op", "listen"}, {"path", "allPlayRooms"}});
    ASSERT_EQ(doc["ok"], true);
    // A listen is followed by a push of the present state. Both are drained here, so that the loop
    // below sees changes alone. The count is tested first, so no third push is waited for.
    int firsts = 0;
    while (firsts < 2 && onA.NextPush()) ++firsts;
    ASSERT_EQ(firsts, 2);
    for (int i = 2; i <= 4; ++i)
        ASSERT_EQ(onB.Call({{"op", "update"},
                            {"path", "allPlayRooms/" + room},
                            {"data", {{"Round", i}}}})["ok"],
                  true);
    // Both start at Round 1, which the first snapshots carried.
    int lastDoc = 1, lastCollection = 1;
    while (lastDoc < 4 || lastCollection < 4) {
        auto push = onA.NextPush();
        ASSERT_TRUE(push) << "instance A missed a change made through B";
        if ((*push)["listener"] == doc["listener"]) {
            int n = (*push)["data"]["Round"];
            // Strictly rising, not consecutive: 2 then 4 would pass, while a repeated 3 or a 3
            // after 4 fails.
            EXPECT_GT(n, lastDoc) << "snapshots out of order";
            lastDoc = n;
        } else {
            // This client has two listeners, so a push that is not for the document is for the
            // collection.
            lastCollection = (*push)["changes"][0]["data"]["Round"];
        }
    }
}

TEST_F(TwoInstances, ConditionalWritesThroughBothInstancesLetExactlyOneWin) {
    testsupport::WsTestClient onA(a->Port()), onB(b->Port());
    // Two devices of one user race to raise a counter from the version they read.
    auto session = onA.Call({{"op", "auth.anonymous"}});
    onB.Call({{"op", "auth.resume"}, {"token", session["token"]}});
    std::string path = "users/" + session["uid"].get<std::string>();
    onA.Call({{"op", "set"}, {"path", path}, {"data", {{"Count", 1}}}});
    // Read once and put into both commits. Whichever is applied first changes the version, so the
    // other's ifVersion no longer holds.
    auto version = onA.Call({{"op", "get"}, {"path", path}})["version"];
    json write{
        {"op", "commit"},
        {"writes",
         {{{"op", "update"}, {"path", path}, {"data", {{"Count", 2}}}, {"ifVersion", version}}}}};
    json ra, rb;
    std::thread ta([&] { ra = onA.Call(write); });
    std::thread tb([&] { rb = onB.Call(write); });
    ta.join();
    tb.join();
    // Unequal means one true and one false; two winners or two losers both fail.
    EXPECT_NE(ra["ok"], rb["ok"]) << ra << rb;
    EXPECT_EQ(onA.Call({{"op", "get"}, {"path", path}})["data"]["Count"], 2);
}

TEST_F(TwoInstances, AnInvitationWrittenThroughOneInstanceIsPushedByTheOther) {
    testsupport::WsTestClient invited(a->Port()), creator(b->Port());
    std::string friendUid = invited.SignInAnonymously();
    creator.SignInAnonymously();
    auto token = invited.Call({{"op", "push.register"}})["token"];
    // The token has to be in the user's document before the invitation is written, since the push
    // is addressed by it.
    invited.Call({{"op", "merge"},
                  {"path", "users/" + friendUid},
                  {"data", {{"NotificationToken", token}}}});
    auto room = creator
                    .Call({{"op", "add"},
                           {"path", "allPlayRooms"},
                           {"data", {{"NumOfPlayers", 2}, {"UserCount", 1}}}})["docId"]
                    .get<std::string>();
    auto r =
        creator.Call({{"op", "set"},
                      {"path", "users/" + friendUid + "/myRooms/" + room},
                      {"data", {{"Timestamp", {{"$serverTime", true}}}, {"Challenge", true}}}});
    ASSERT_EQ(r["ok"], true) << r;
    auto push = invited.NextPush();
    ASSERT_TRUE(push);
    EXPECT_EQ((*push)["push"], "message");
    EXPECT_EQ((*push)["data"]["roomId"], room);
}

}  // namespace
