// Room rules as strangers meet them, checked inside the commit: the seat count, seat claims,
// deleted rooms and invitations, on SQLite and on two PostgreSQL instances.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "support/Instances.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;
using testsupport::ResultCode;
using testsupport::WsTestClient;

// Runs rooms through PortA and PortB on the store the parameter names, and checks which writes the
// server acknowledges and which it answers with permission_denied. NewRoom lays out a room with
// one open seat. Claim writes only that seat, while Join reads the room and commits the count step
// and the seat together, and both share a signature so that a race can take either. Where a write
// is refused, the cases mostly read the documents back or wait for a push too, so that a refusal
// with an effect does not pass.
class RoomRules : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // The servers are a member, built before SetUp runs, so it is known here whether the store
        // can be reached. A skip in SetUp also keeps the test body from running.
        if (!servers.Available()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
    }
    // A random room of two laid out as the game does: the creator on yellow, red open.
    static std::string NewRoom(WsTestClient& creator, const std::string& creatorUid) {
        // The count starts at 1 for the creator's own seat, so a room of two has one step left,
        // from 1 to 2. The answer's docId is the id the server gave the room.
        std::string room = creator.Call(
            {{"op", "add"},
             {"path", "allPlayRooms"},
             {"data",
              {{"NumOfPlayers", 2}, {"UserCount", 1}, {"State", 0}, {"GameData", "{}"}}}})["docId"];
        std::string seats = "allPlayRooms/" + room + "/";
        creator.Call({{"op", "set"},
                      {"path", seats + "yellow/info"},
                      {"data", {{"Uid", creatorUid}, {"Color", "yellow"}}}});
        // An empty Uid is an open seat. The guard test reads it back to see that a refused claim
        // left it alone.
        creator.Call({{"op", "set"},
                      {"path", seats + "red/info"},
                      {"data", {{"Uid", ""}, {"Color", "red"}}}});
        creator.Call({{"op", "set"},
                      {"path", seats + "red/playData"},
                      {"data", {{"DiceVals", json::array()}, {"PieceVals", json::array()}}}});
        return room;
    }
    // The join as one commit: the count step from the version read, and the seat it gives.
    static json Claim(WsTestClient& joiner, const std::string& uid, const std::string& room) {
        return joiner.Call({{"op", "merge"},
                            {"path", "allPlayRooms/" + room + "/red/info"},
                            {"data", {{"Uid", uid}, {"Color", "red"}}}});
    }
    // The room must exist, since a missing UserCount cannot be converted to an int and throws. If
    // the read gives count 1 at version v, the commit writes 2 on condition that the room is still
    // at v. The seat travels in the same commit, so neither is stored without the other.
    static json Join(WsTestClient& joiner, const std::string& uid, const std::string& room) {
        auto read = joiner.Call({{"op", "get"}, {"path", "allPlayRooms/" + room}});
        int count = read["data"]["UserCount"];
        return joiner.Call({{"op", "commit"},
                            {"writes",
                             {{{"op", "update"},
                               {"path", "allPlayRooms/" + room},
                               {"data", {{"UserCount", count + 1}}},
                               {"ifVersion", read["version"]}},
                              {{"op", "merge"},
                               {"path", "allPlayRooms/" + room + "/red/info"},
                               {"data", {{"Uid", uid}, {"Color", "red"}}}}}}});
    }
    // Hundreds of rooms by one anonymous creator: more than its own quota allows.
    testsupport::Instances servers{
        GetParam(), "quartet_rooms", {"--quota-anonymous-documents", "100000"}};
};

TEST_P(RoomRules, OfTwoJoinersRacingForOneSeatExactlyOneIsAcknowledged) {
    WsTestClient creator(servers.PortA()), onA(servers.PortA()), onB(servers.PortB());
    std::string creatorUid = creator.SignInAnonymously();
    std::string uidA = onA.SignInAnonymously(), uidB = onB.SignInAnonymously();
    std::set<std::string> losing;  // what the joiner who lost a race was answered
    // Takes Claim or Join as `attempt`. Each thread has its own client and its own result, and the
    // results are read only after both joins, so nothing needs a lock. The codes come back in the
    // order A, B.
    auto race = [&](auto attempt, const std::string& room) {
        json ra, rb;
        std::thread ta([&] { ra = attempt(onA, uidA, room); });
        std::thread tb([&] { rb = attempt(onB, uidB, room); });
        ta.join();
        tb.join();
        return std::pair{ResultCode(ra), ResultCode(rb)};
    };
    int bareBoth = 0, joinedBoth = 0, joinedNeither = 0;
    for (int i = 0; i < 200; ++i) {
        std::string room = NewRoom(creator, creatorUid);
        // A claim without the count step that gives the seat is no claim.
        auto [bareCodeA, bareCodeB] = race(Claim, room);
        // The bare claims go first on the same room. Being refused, they leave the count at 1 and
        // red open for the real joins that follow.
        const bool bareA = bareCodeA == "ok", bareB = bareCodeB == "ok";
        bareBoth += bareA && bareB;
        EXPECT_FALSE(bareA || bareB) << "race " << i;
        // The loser may read before or after the winner commits. If before, it asks for 2 when 2
        // is already stored; if after, it asks for 3 in a room of two. Both are expected to end in
        // the same refusal.
        auto [codeA, codeB] = race(Join, room);
        const bool a = codeA == "ok", b = codeB == "ok";
        // There is a loser only when exactly one side got "ok". The set folds up to 200 codes into
        // the distinct ones, so comparing it with a single code at the end covers each loser.
        if (a != b) losing.insert(a ? codeB : codeA);
        joinedBoth += a && b;
        joinedNeither += !a && !b;
        auto seat = creator.Call({{"op", "get"}, {"path", "allPlayRooms/" + room + "/red/info"}});
        if (a != b) {
            EXPECT_EQ(seat["data"]["Uid"], a ? uidA : uidB) << "race " << i;
        }
    }
    EXPECT_EQ(bareBoth, 0) << "both bare claimers of one seat were acknowledged";
    EXPECT_EQ(joinedBoth, 0) << "both joiners of one seat were acknowledged";
    EXPECT_EQ(joinedNeither, 0) << "a race left the seat to nobody";
    // The loser's count step no longer steps from the stored count: the rules refuse it
    // before its version is compared.
    EXPECT_EQ(losing, std::set<std::string>{"permission_denied"});
}

// The writes are a template because each case gets its own room, whose id and version are not
// known when the table is built.
struct RefusedWrite {
    const char* what;
    json writes;  // $ROOM is the room id, $ME the writer's uid, $V the room's version
};

TEST_P(RoomRules, TheSeatCountAndTheSeatsAreGuarded) {
    WsTestClient creator(servers.PortA()), stranger(servers.PortB());
    std::string creatorUid = creator.SignInAnonymously();
    std::string me = stranger.SignInAnonymously();
    // The value is taken as json so that a case can pass a string where a number belongs.
    auto count = [](json value, bool conditional) {
        json w{{"op", "update"}, {"path", "allPlayRooms/$ROOM"}, {"data", {{"UserCount", value}}}};
        if (conditional) w["ifVersion"] = "$V";
        return w;
    };
    json claim{{"op", "merge"},
               {"path", "allPlayRooms/$ROOM/red/info"},
               {"data", {{"Uid", "$ME"}, {"Color", "red"}}}};
    const RefusedWrite cases[] = {
        {"a count of another type", {count(std::string(4096, 'x'), true), claim}},
        {"a count without a version condition", {count(2, false), claim}},
        {"a count raised by more than one", {count(3, true), claim}},
        {"a count step alone", {count(2, true)}},
        {"a seat claim alone", {claim}},
        {"a count written with a merge of other fields",
         {{{"op", "merge"}, {"path", "allPlayRooms/$ROOM"}, {"data", {{"UserCount", 2}, {"x", 1}}}},
          claim}},
    };
    for (const auto& c : cases) {
        std::string room = NewRoom(creator, creatorUid);
        // Read just before the commit, so that the version condition holds and a refusal comes
        // from the rules and not from a stale version.
        auto version = creator.Call({{"op", "get"}, {"path", "allPlayRooms/" + room}})["version"];
        std::string text = c.writes.dump();
        auto replace = [&](const std::string& from, const std::string& to) {
            // Searches from the start after each replacement, so `to` must not contain `from`, or
            // the loop would not end.
            for (std::size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), to);
        };
        replace("$ROOM", room);
        replace("$ME", me);
        // The quotes are replaced along with the placeholder, which turns the string into a
        // number: with version 7, "ifVersion":"$V" becomes "ifVersion":7. The room id and the uid
        // stay inside their quotes.
        replace("\"$V\"", version.dump());
        auto r = stranger.Call({{"op", "commit"}, {"writes", json::parse(text)}});
        EXPECT_EQ(ResultCode(r), "permission_denied") << c.what << ": " << r;
        auto stored = creator.Call({{"op", "get"}, {"path", "allPlayRooms/" + room}});
        EXPECT_EQ(stored["data"]["UserCount"], 1) << c.what;
        EXPECT_EQ(creator.Call({{"op", "get"},
                                {"path", "allPlayRooms/" + room + "/red/info"}})["data"]["Uid"],
                  "")
            << c.what;
    }
    // A finished room takes nobody, however the join is made.
    std::string over = NewRoom(creator, creatorUid);
    creator.Call({{"op", "update"}, {"path", "allPlayRooms/" + over}, {"data", {{"State", 2}}}});
    // The count is still 1 and red is still open, so State is all that sets this room apart from
    // the one joined below.
    EXPECT_EQ(ResultCode(Join(stranger, me, over)), "permission_denied");
    // The join the game makes works.
    std::string open = NewRoom(creator, creatorUid);
    EXPECT_EQ(ResultCode(Join(stranger, me, open)), "ok");
    EXPECT_EQ(ResultCode(stranger.Call({{"op", "update"},
                                        {"path", "allPlayRooms/" + open + "/red/playData"},
                                        {"data", {{"DiceVals", json::array()}}}})),
              "ok");
}

TEST_P(RoomRules, NoWriteBringsADeletedRoomBack) {
    WsTestClient creator(servers.PortA()), stranger(servers.PortB());
    std::string creatorUid = creator.SignInAnonymously();
    stranger.SignInAnonymously();
    std::string room = NewRoom(creator, creatorUid);
    std::string path = "allPlayRooms/" + room;
    ASSERT_EQ(ResultCode(creator.Call({{"op", "delete"}, {"path", path}})), "ok");
    // The creator tries as well as the stranger: having made the room gives no right to make it
    // again under its old id.
    for (auto* who : {&creator, &stranger}) {
        for (const char* op : {"merge", "set", "update"}) {
            auto r = who->Call({{"op", op}, {"path", path}, {"data", {{"UserCount", 1}}}});
            EXPECT_EQ(ResultCode(r), "permission_denied") << op;
        }
        // A seat below the deleted room is refused too, even one that NewRoom never wrote.
        auto seat =
            who->Call({{"op", "set"}, {"path", path + "/blue/info"}, {"data", {{"Uid", ""}}}});
        EXPECT_EQ(ResultCode(seat), "permission_denied");
    }
    EXPECT_EQ(creator.Call({{"op", "get"}, {"path", path}})["exists"], false);
}

TEST_P(RoomRules, OnlyTheCreatorInvitesAndOnlyForItsOpponentSeats) {
    WsTestClient creator(servers.PortA()), stranger(servers.PortB()), victim(servers.PortB());
    std::string creatorUid = creator.SignInAnonymously();
    stranger.SignInAnonymously();
    std::string victimUid = victim.SignInAnonymously();
    std::string token = victim.Call({{"op", "push.register"}})["token"];
    // Without a stored token no push could reach the victim, and the silence checked below would
    // prove nothing.
    victim.Call({{"op", "merge"},
                 {"path", "users/" + victimUid},
                 {"data", {{"NotificationToken", token}}}});
    std::string room = NewRoom(creator, creatorUid);
    auto invite = [&](WsTestClient& from, const std::string& uid) {
        return ResultCode(
            from.Call({{"op", "set"},
                       {"path", "users/" + uid + "/myRooms/" + room},
                       {"data", {{"Timestamp", {{"$serverTime", true}}}, {"Challenge", true}}}}));
    };
    EXPECT_EQ(invite(stranger, victimUid), "permission_denied");
    EXPECT_FALSE(victim.NextPush(std::chrono::milliseconds(300))) << "a planted challenge pushed";
    // A room of two has one opponent seat: one invitation, which may be sent again.
    EXPECT_EQ(invite(creator, "friend1"), "ok");
    // The path is the same as before, users/friend1/myRooms and the room, so the repeat takes no
    // further seat.
    EXPECT_EQ(invite(creator, "friend1"), "ok");
    // Two players less the creator leaves one invitation, and friend1 has it, so even the creator
    // is refused a second guest.
    EXPECT_EQ(invite(creator, victimUid), "permission_denied");
    EXPECT_FALSE(victim.NextPush(std::chrono::milliseconds(300)));
}

// The generator puts the store's name at the end of each test name in place of an index, so the
// values may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, RoomRules, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
