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

// What an anonymous user may keep, what a user of a social account may keep, and how many
// invitations one user receives per minute.
constexpr int kDocuments = 12, kSocialDocuments = 16, kInvitationsReceived = 4;

// Runs each test against two server instances over one store, once per kind of store. Tests reach
// the instances through PortA and PortB, and what is written through one counts in the other.
class StorageQuota : public ::testing::TestWithParam<std::string> {
  protected:
    // Skips the test where its store cannot be reached, which is reported as a skip and not as a
    // pass.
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
        std::vector<std::string> rooms;
        // Makes at most 2 * 12 + 1 = 25 attempts, more than either quota of 12 or 16, so a quota
        // that fails to bite ends the loop instead of hanging the test.
        for (int i = 0; i <= 2 * kDocuments; ++i) {
            auto r = NewRoom(creator);
            if (ResultCode(r) != "ok") return {rooms, r};
            rooms.push_back(r["docId"]);
        }
        // Reached when nothing was refused: the null answer tells the caller so.
        return {rooms, json{}};
    }
    // The limits are passed as flags from the constants above, so the expectations and the servers
    // cannot drift apart.
    testsupport::Instances servers{
        GetParam(),
        "quartet_quota",
        {"--quota-documents", std::to_string(kSocialDocuments), "--quota-anonymous-documents",
         std::to_string(kDocuments), "--rate-invitations-received",
         std::to_string(kInvitationsReceived)}};
};

TEST_P(StorageQuota, RoomsAndSeatsAUserCreatesCountUntilRefusedAndDeletesGiveRoomBack) {
    WsTestClient creator(servers.PortA()), other(servers.PortB());
    std::string uid = creator.SignInAnonymously();
    other.SignInAnonymously();
    auto [rooms, refusal] = CreateUntilRefused(creator);
    ASSERT_EQ(ResultCode(refusal), "quota_exceeded") << rooms.size() << " rooms created";
    // The steps below use rooms[0], which must exist.
    ASSERT_FALSE(rooms.empty());
    std::string seat = "allPlayRooms/" + rooms[0] + "/yellow/info";
    // The quota is already spent, so this one further document in the creator's own room has to be
    // refused.
    EXPECT_EQ(ResultCode(creator.Call(
                  {{"op", "set"}, {"path", seat}, {"data", {{"Uid", uid}, {"Color", "yellow"}}}})),
              "quota_exceeded")
        << "a seat of the creator's room is its storage too";
    EXPECT_EQ(ResultCode(NewRoom(other)), "ok") << "another user has its own quota";
    ASSERT_EQ(ResultCode(creator.Call({{"op", "delete"}, {"path", "allPlayRooms/" + rooms[0]}})),
              "ok");
    EXPECT_EQ(ResultCode(NewRoom(creator)), "ok") << "a deleted room gives its room back";
    // One deleted room makes space for exactly one new one; a second success would mean the delete
    // had given back too much.
    EXPECT_EQ(ResultCode(NewRoom(creator)), "quota_exceeded");
    auto usage = creator.Call({{"op", "get"}, {"path", "_usage/" + uid}});
    EXPECT_EQ(ResultCode(usage), "permission_denied") << "the usage record is the service's own";
}

TEST_P(StorageQuota, RoomsCreatedThroughTwoInstancesAtOnceStopExactlyAtTheLimit) {
    WsTestClient onA(servers.PortA());
    // The raw call keeps the token, with which the second connection becomes the same user on the
    // other instance.
    auto session = onA.Call({{"op", "auth.anonymous"}});
    WsTestClient onB(servers.PortB());
    ASSERT_EQ(ResultCode(onB.Call({{"op", "auth.resume"}, {"token", session["token"]}})), "ok");
    std::size_t createdA = 0, createdB = 0;
    // Each thread has its own client and its own counter, and the counters are read after both
    // joins, so no lock is needed.
    std::thread ta([&] { createdA = CreateUntilRefused(onA).first.size(); });
    std::thread tb([&] { createdB = CreateUntilRefused(onB).first.size(); });
    ta.join();
    tb.join();
    auto stored = onA.Call({{"op", "query"}, {"path", "allPlayRooms"}});
    ASSERT_EQ(ResultCode(stored), "ok") << stored;
    EXPECT_EQ(stored["docs"].size(), createdA + createdB) << "every acknowledged room is stored";
    std::string user = "users/" + session["uid"].get<std::string>();
    // If the user has a document of its own, it takes one place of the quota: 11 rooms and that
    // document make 12, as do 12 rooms without it.
    bool hasUserDocument = onA.Call({{"op", "get"}, {"path", user}})["exists"] == true;
    EXPECT_EQ(createdA + createdB + (hasUserDocument ? 1 : 0), std::size_t(kDocuments))
        << createdA << " + " << createdB << " rooms";
}

TEST_P(StorageQuota, InvitationsAreChargedToTheirSenderAndLimitedPerRecipient) {
    WsTestClient victim(servers.PortB());
    std::string victimUid = victim.SignInAnonymously();
    int invited = 0;
    json refusal;
    // Up to 3 * 3 = 9 invitations are tried against a limit of 4. The first sender places three,
    // the second one more, and its next is refused, which ends both loops.
    for (int stranger = 0; stranger < 3 && refusal.is_null(); ++stranger) {
        // Rate limits are counted by each instance on its own: the senders use one.
        WsTestClient sender(servers.PortA());
        sender.SignInAnonymously();
        for (int i = 0; i < 3 && refusal.is_null(); ++i) {
            // Every invitation comes with a new room, so a sender stores at most three of each.
            // That stays well below 12, and the refusal cannot come from the sender's quota.
            std::string room = NewRoom(sender)["docId"];
            auto r = sender.Call({{"op", "set"},
                                  {"path", "users/" + victimUid + "/myRooms/" + room},
                                  {"data", {{"Timestamp", 1}, {"Challenge", true}}}});
            if (ResultCode(r) == "ok")
                ++invited;
            else
                refusal = r;
        }
    }
    EXPECT_EQ(invited, kInvitationsReceived) << "from several senders, each under its own limit";
    EXPECT_EQ(ResultCode(refusal), "rate_limited");
    // The victim can still create its full 12 rooms, though four invitations lie under its user
    // path.
    EXPECT_EQ(CreateUntilRefused(victim).first.size(), std::size_t(kDocuments))
        << "the invitations stored for the victim spent none of its quota";
}

TEST_P(StorageQuota, AnAnonymousUserKeepsLessThanAUserOfASocialAccount) {
    WsTestClient anonymous(servers.PortA()), social(servers.PortB());
    anonymous.SignInAnonymously();
    auto login = social.Call({{"op", "social.signUp"},
                              {"handle", "quota-user"},
                              {"name", "Q"},
                              {"password", "correct horse"}});
    // Signing up only yields an access token; this call signs the connection in as the social
    // account, which brings the larger quota.
    ASSERT_EQ(ResultCode(social.Call({{"op", "auth.social"}, {"accessToken", login["accessToken"]}})),
              "ok");
    EXPECT_EQ(CreateUntilRefused(anonymous).first.size(), std::size_t(kDocuments));
    EXPECT_EQ(CreateUntilRefused(social).first.size(), std::size_t(kSocialDocuments));
}

// The parameter serves as the test name as it is, since both values consist of letters alone.
INSTANTIATE_TEST_SUITE_P(Stores, StorageQuota, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
