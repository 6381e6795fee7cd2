// The user's rooms as a turn check sees them (read from in-memory services), and when the
// check calls for "It's your turn!".
#include <gtest/gtest.h>

#include "game/online/RoomTurns.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/InMemoryDocumentDatabase.hpp"

namespace {

using game::online::RoomTurn;
using protocol::Value;

struct RoomTurnsTest : ::testing::Test {
    engine::MainThreadQueue queue;
    services::InMemoryDocumentDatabase db{std::make_shared<services::InMemoryBackend>(), queue};

    void Write(const std::string& path, Value fields) {
        bool done = false;
        db.Set(path, std::move(fields), [&](services::Status) { done = true; });
        while (!done) queue.Drain();
    }
    // A room of "u1" (yellow) and "u2" (red) in `state` with the snapshot `gameData`.
    void Room(const std::string& id, int state, const std::string& gameData,
              const std::string& yellow = "u1") {
        Write("users/u1/myRooms/" + id, {{"Timestamp", 1}});
        Write("allPlayRooms/" + id,
              {{"State", state}, {"GameData", gameData}, {"NumOfPlayers", 2}});
        Write("allPlayRooms/" + id + "/yellow/info", {{"Color", "yellow"}, {"Uid", yellow}});
        Write("allPlayRooms/" + id + "/red/info", {{"Color", "red"}, {"Uid", "u2"}});
    }
    std::optional<std::vector<RoomTurn>> Read() {
        std::optional<std::optional<std::vector<RoomTurn>>> out;
        game::online::ReadRoomTurns(db, "u1", [&](auto rooms) { out = std::move(rooms); });
        while (!out) queue.Drain();
        return *out;
    }
};

TEST_F(RoomTurnsTest, EachRoomIsReadAsUnfinishedOrNotAndAtTheUsersTurnOrNot) {
    const std::string mine = R"({"t":"yellow","nT":"red"})";
    Room("a-mine", 1, mine);
    Room("b-theirs", 1, R"({"t":"red"})");
    Room("c-fresh", 0, "{}");
    Room("d-over", 2, mine);
    Room("e-unseated", 1, mine, "u3");
    Write("users/u1/myRooms/f-ranked", {{"Timestamp", 1}, {"LeaderBoard", Value::array()}});
    Write("users/u1/myRooms/g-gone", {{"Timestamp", 1}});
    Room("h-damaged", 1, "not a snapshot");

    const auto rooms = Read();
    ASSERT_TRUE(rooms);
    const std::vector<RoomTurn> expected{
        {"a-mine", false, true, mine},      {"b-theirs", false, false, R"({"t":"red"})"},
        {"c-fresh", false, false, "{}"},    {"d-over", true, false, mine},
        {"e-unseated", false, false, mine}, {"f-ranked", true, false, ""},
        {"g-gone", true, false, ""},        {"h-damaged", false, false, "not a snapshot"},
    };
    EXPECT_EQ(*rooms, expected);
}

TEST_F(RoomTurnsTest, AUserWithoutRoomsHasNothingUnfinished) {
    const auto rooms = Read();
    ASSERT_TRUE(rooms);
    EXPECT_TRUE(rooms->empty());
    EXPECT_FALSE(game::online::DecideTurnNotices(*rooms, {}).unfinished);
}

TEST(TurnNotices, ANoticeGoesOutOncePerTurnAndWatchingEndsWithTheLastMatch) {
    using Told = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        std::vector<RoomTurn> rooms;
        Told told;
        bool notify;
        bool unfinished;
        Told toldAfter;
    };
    const RoomTurn mine{"r1", false, true, "s1"};
    const RoomTurn mineLater{"r1", false, true, "s2"};
    const RoomTurn theirs{"r1", false, false, "s3"};
    const RoomTurn over{"r1", true, false, "s4"};
    const RoomTurn other{"r2", false, true, "x1"};
    const std::vector<Case> cases{
        {"a new turn", {mine}, {}, true, true, {{"r1", "s1"}}},
        {"the same turn again", {mine}, {{"r1", "s1"}}, false, true, {{"r1", "s1"}}},
        {"the next turn", {mineLater}, {{"r1", "s1"}}, true, true, {{"r1", "s2"}}},
        {"an opponent's turn", {theirs}, {{"r1", "s1"}}, false, true, {}},
        {"the match is over", {over}, {{"r1", "s1"}}, false, false, {}},
        {"one new among told",
         {mine, other},
         {{"r1", "s1"}},
         true,
         true,
         {{"r1", "s1"}, {"r2", "x1"}}},
        {"no rooms", {}, {{"r1", "s1"}}, false, false, {}},
    };
    for (const auto& c : cases) {
        const auto got = game::online::DecideTurnNotices(c.rooms, c.told);
        EXPECT_EQ(got.notify, c.notify) << c.what;
        EXPECT_EQ(got.unfinished, c.unfinished) << c.what;
        EXPECT_EQ(got.told, c.toldAfter) << c.what;
    }
}

}  // namespace
