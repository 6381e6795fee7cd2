// The storage quota as strangers meet it: rooms a user creates are its storage too, deletes
// give room back, and writes racing through two instances cannot pass the limit together.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/Instances.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;
using testsupport::ResultCode;
using testsupport::WsTestClient;

// Passed to each server as its document limit and used to bound the creation loop, so the two stay
// in step when it changes.
constexpr int kDocuments = 12;

class StorageQuota : public ::testing::TestWithParam<std::string> {
  protected:
    // Without a PostgreSQL cluster `servers` holds no process and PortA() would dereference null;
    // skipping here keeps the test body from running.
    void SetUp() override {
        if (!servers.Available()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
    }
    static json NewRoom(WsTestClient& creator) {
        return creator.Call({{"op", "add"},
                             {"path", "allPlayRooms"},
                             {"data", {{"NumOfPlayers", 2}, {"UserCount", 1}, {"State", 0}}}});
    }
    // The rooms one user creates until refused, and the answer that refused it.
    static std::pair<std::vector<std::string>, json> CreateUntilRefused(WsTestClient& creator) {
        // The ids are kept in creation order, so a caller can later address a room it knows this
        // user owns.
        std::vector<std::string> rooms;
        // At most 25 attempts (i from 0 to 24). A server that never refuses therefore ends the
        // loop with an empty answer, and the caller's check fails instead of hanging.
        for (int i = 0; i <= 2 * kDocuments; ++i) {
            auto r = NewRoom(creator);
            if (ResultCode(r) != "ok") return {rooms, r};
            rooms.push_back(r["docId"]);
        }
        return {rooms, json{}};
    }
    // Built anew for each test, so both start on an empty store and can count rooms exactly.
    testsupport::Instances servers{GetParam(), "quartet_quota",
                                   {"--quota-documents", std::to_string(kDocuments)}};
};

TEST_P(StorageQuota, RoomsAndSeatsAUserCreatesCountUntilRefusedAndDeletesGiveRoomBack) {
    WsTestClient creator(servers.PortA()), other(servers.PortB());
    std::string uid = creator.SignInAnonymously();
    other.SignInAnonymously();
    auto [rooms, refusal] = CreateUntilRefused(creator);
    ASSERT_EQ(ResultCode(refusal), "quota_exceeded") << rooms.size() << " rooms created";
    ASSERT_FALSE(rooms.empty());
    // The seat lies below a room the creator already owns. It is written after the refusal, when
    // the quota is full, so it can succeed only if seats are not counted.
    std::string seat = "allPlayRooms/" + rooms[0] + "/yellow/info";
    EXPECT_EQ(ResultCode(creator.Call(
                  {{"op", "set"}, {"path", seat}, {"data", {{"Uid", uid}, {"Color", "yellow"}}}})),
              "quota_exceeded")
        << "a seat of the creator's room is its storage too";
    EXPECT_EQ(ResultCode(NewRoom(other)), "ok") << "another user has its own quota";
    ASSERT_EQ(ResultCode(creator.Call({{"op", "delete"}, {"path", "allPlayRooms/" + rooms[0]}})),
              "ok");
    // One delete frees one document: the first new room fills it again and the second is refused.
    EXPECT_EQ(ResultCode(NewRoom(creator)), "ok") << "a deleted room gives its room back";
    EXPECT_EQ(ResultCode(NewRoom(creator)), "quota_exceeded");
    auto usage = creator.Call({{"op", "get"}, {"path", "_usage/" + uid}});
    EXPECT_EQ(ResultCode(usage), "permission_denied") << "the usage record is the service's own";
}

TEST_P(StorageQuota, RoomsCreatedThroughTwoInstancesAtOnceStopExactlyAtTheLimit) {
    WsTestClient onA(servers.PortA());
    auto session = onA.Call({{"op", "auth.anonymous"}});
    WsTestClient onB(servers.PortB());
    // Resuming the token signs the second connection in as the same user, so both threads draw on
    // one quota.
    ASSERT_EQ(ResultCode(onB.Call({{"op", "auth.resume"}, {"token", session["token"]}})), "ok");
    std::size_t createdA = 0, createdB = 0;
    std::thread ta([&] { createdA = CreateUntilRefused(onA).first.size(); });
    std::thread tb([&] { createdB = CreateUntilRefused(onB).first.size(); });
    // Both counters are written by the threads and may be read only after the joins.
    ta.join();
    tb.join();
    auto stored = onA.Call({{"op", "query"}, {"path", "allPlayRooms"}});
    ASSERT_EQ(ResultCode(stored), "ok") << stored;
    EXPECT_EQ(stored["docs"].size(), createdA + createdB) << "every acknowledged room is stored";
    std::string user = "users/" + session["uid"].get<std::string>();
    // A stored user document takes one place too. With 6 and 5 rooms created plus that document, 6
    // + 5 + 1 = 12; without it, the rooms alone must reach 12.
    bool hasUserDocument = onA.Call({{"op", "get"}, {"path", user}})["exists"] == true;
    EXPECT_EQ(createdA + createdB + (hasUserDocument ? 1 : 0), std::size_t(kDocuments))
        << createdA << " + " << createdB << " rooms";
}

INSTANTIATE_TEST_SUITE_P(Stores, StorageQuota, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
