// The user's rooms as a turn check sees them (read from in-memory services), and when the
// check calls for "It's your turn!" or "New challenge".
#include <gtest/gtest.h>

#include <set>

#include "game/online/RoomTurns.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/InMemoryDocumentDatabase.hpp"

namespace {

using game::online::RoomTurn;
using protocol::Value;

// Builds a user's rooms in an in-memory database and reads them back the way a turn check does.
// Write and Read pump the queue until their callback has run, so a test can treat them as plain
// blocking calls, and every write is done before the next step. Room lists a room under u1 and
// creates its document and two seats. The queue is declared first because the database is
// constructed with it.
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
        // This entry in the user's own list is what leads the read to the room. It is written
        // whoever sits on yellow, so a room can be listed for u1 without u1 having a seat in it.
        Write("users/u1/myRooms/" + id, {{"Timestamp", 1}});
        Write("allPlayRooms/" + id,
              {{"State", state}, {"GameData", gameData}, {"NumOfPlayers", 2}});
        Write("allPlayRooms/" + id + "/yellow/info", {{"Color", "yellow"}, {"Uid", yellow}});
        Write("allPlayRooms/" + id + "/red/info", {{"Color", "red"}, {"Uid", "u2"}});
    }
    std::optional<std::vector<RoomTurn>> Read() {
        // The outer optional says whether the callback has run, the inner one is its answer.
        // Without the outer one, an answer of nothing would look like no answer yet and the loop
        // would not end.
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
    // State 2 means finished here: the snapshot still names yellow, but the room is expected as
    // over and not at the user's turn.
    Room("d-over", 2, mine);
    Room("e-unseated", 1, mine, "u3");
    // No room document is written for this one or the next. A LeaderBoard in the list entry, even
    // an empty one, marks the first as finished; the second is finished because its room does not
    // exist.
    Write("users/u1/myRooms/f-ranked", {{"Timestamp", 1}, {"LeaderBoard", Value::array()}});
    Write("users/u1/myRooms/g-gone", {{"Timestamp", 1}});
    // A snapshot that cannot be parsed keeps the room unfinished, at nobody's known turn, with its
    // text passed on unchanged.
    Room("h-damaged", 1, "not a snapshot");
    Room("i-invited", 0, "{}");
    // Writes the list entry again after Room, this time with Challenge, which sets the last flag
    // of the expected record.
    Write("users/u1/myRooms/i-invited", {{"Timestamp", 1}, {"Challenge", true}});

    const auto rooms = Read();
    ASSERT_TRUE(rooms);
    // Each entry holds the room id, whether it is over, whether it is the user's turn, the
    // snapshot and whether it is an invitation. The comparison depends on order, which the letters
    // a to i in the ids make easy to follow.
    const std::vector<RoomTurn> expected{
        {"a-mine", false, true, mine},      {"b-theirs", false, false, R"({"t":"red"})"},
        {"c-fresh", false, false, "{}"},    {"d-over", true, false, mine},
        {"e-unseated", false, false, mine}, {"f-ranked", true, false, ""},
        {"g-gone", true, false, ""},        {"h-damaged", false, false, "not a snapshot"},
        {"i-invited", false, false, "{}", true},
    };
    EXPECT_EQ(*rooms, expected);
}

TEST_F(RoomTurnsTest, AUserWithoutRoomsHasNothingUnfinished) {
    const auto rooms = Read();
    // Having no rooms is an answer, an empty list, and not the absence of one.
    ASSERT_TRUE(rooms);
    EXPECT_TRUE(rooms->empty());
    EXPECT_FALSE(game::online::DecideTurnNotices(*rooms, {}).unfinished);
}

TEST(TurnNotices, EachTurnAndEachInvitationIsToldOnceAndWatchingEndsWithTheLastMatch) {
    // One look after another, each handed what the one before it had told.
    struct Look {
        const char* what;
        std::vector<RoomTurn> rooms;
        bool notify;
        bool invitation;
        bool unfinished;
        std::vector<std::string> turnsOf;  // rooms
        std::set<std::string> invitations;
    };
    // The short snapshots are not real game data; they only have to differ, so that s1 and s2
    // count as two turns in the same room.
    const RoomTurn mine{"r1", false, true, "s1"};
    const RoomTurn mineLater{"r1", false, true, "s2"};
    const RoomTurn theirs{"r1", false, false, "s3"};
    const RoomTurn over{"r1", true, false, "s1"};
    const RoomTurn other{"r2", false, true, "x1"};
    const RoomTurn invite{"r4", false, false, "{}", true};
    const RoomTurn invitedTurn{"r4", false, true, "y1", true};
    const RoomTurn accepted{"r4", false, false, "y2"};
    // The order matters. After "an opponent's turn" r1 is no longer remembered, so the return of
    // s1 is told again although it was told in the first look. An invitation stays remembered
    // while its flag is set, even once the user's turn in that room has been told, and is
    // forgotten when taken up.
    const std::vector<Look> looks{
        {"a new turn", {mine}, true, false, true, {"r1"}, {}},
        {"the same turn again", {mine}, false, false, true, {"r1"}, {}},
        {"the next turn", {mineLater}, true, false, true, {"r1"}, {}},
        {"another room's new turn", {mineLater, other}, true, false, true, {"r1", "r2"}, {}},
        {"an opponent's turn", {theirs, other}, false, false, true, {"r2"}, {}},
        {"back to the first turn's snapshot", {mine, other}, true, false, true, {"r1", "r2"}, {}},
        {"an invitation", {mine, invite}, false, true, true, {"r1"}, {"r4"}},
        {"the same invitation", {mine, invite}, false, false, true, {"r1"}, {"r4"}},
        {"the invitation at the user's turn", {invitedTurn}, true, false, true, {"r4"}, {"r4"}},
        {"taken up", {accepted}, false, false, true, {}, {}},
        {"the matches are over", {over}, false, false, false, {}, {}},
        {"an invitation to an ended match", {{"r5", true, false, "", true}}, false, false, false,
         {}, {}},
        {"no rooms", {}, false, false, false, {}, {}},
    };
    game::online::Told told;
    for (const auto& look : looks) {
        const auto got = game::online::DecideTurnNotices(look.rooms, told);
        EXPECT_EQ(got.notify, look.notify) << look.what;
        EXPECT_EQ(got.invitation, look.invitation) << look.what;
        EXPECT_EQ(got.unfinished, look.unfinished) << look.what;
        std::vector<std::string> rooms;
        for (const auto& [room, mark] : got.told.turns) rooms.push_back(room);
        EXPECT_EQ(rooms, look.turnsOf) << look.what;
        EXPECT_EQ(got.told.invitations, look.invitations) << look.what;
        // The new memory replaces the old one whole, which is how rooms that no longer qualify
        // drop out.
        told = got.told;
    }
    const RoomTurn large{"r3", false, true, std::string(100000, 'x')};
    EXPECT_LE(game::online::DecideTurnNotices({large}, {}).told.turns.at("r3").size(), 32u)
        << "what other players wrote is kept as a short fingerprint";
}

TEST(TurnFingerprint, NamesTheTurnWhicheverPlayerWroteTheSnapshot) {
    const std::string byRed = R"({"md":2,"t":"yellow","nT":"","tUC":"red","dM":{},"rL":[]})";
    std::string error;
    auto held = quartet::GameData::FromJson(byRed, error);
    ASSERT_TRUE(held) << error;
    // Changes only whose device holds the snapshot, not the turn. The check that the two texts
    // differ keeps the comparison below from passing trivially.
    held->thisUserColor = "yellow";
    const std::string byYellow = held->ToJson();
    ASSERT_NE(byYellow, byRed);
    EXPECT_EQ(game::online::TurnFingerprint(byRed), game::online::TurnFingerprint(byYellow));
    EXPECT_EQ(game::online::TurnFingerprint(byRed), game::online::TurnFingerprint(*held));
    held->turn = "red";
    EXPECT_NE(game::online::TurnFingerprint(*held), game::online::TurnFingerprint(byRed))
        << "another turn";
    // Text that does not parse still gets a fingerprint that depends on its content.
    EXPECT_NE(game::online::TurnFingerprint("not a snapshot"),
              game::online::TurnFingerprint("not a snapshot either"));
}

}  // namespace
