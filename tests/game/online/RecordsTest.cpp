// The database records: field names, types and null handling, the empty record, and
// OnlineController's writes and helpers over the in-memory database.
#include <gtest/gtest.h>

#include "engine/MainThreadQueue.hpp"
#include "game/online/records/ChatData.hpp"
#include "game/online/records/GameOverData.hpp"
#include "game/online/records/OnlineController.hpp"
#include "game/online/records/PlayData.hpp"
#include "game/online/records/RoomData.hpp"
#include "game/online/Utils.hpp"
#include "game/online/records/VersionData.hpp"
#include "services/InMemoryDocumentDatabase.hpp"

namespace {

using game::online::ChatData;
using game::online::GameOverData;
using game::online::OnlineController;
using game::online::PlayData;
using game::online::PlayerInfo;
using game::online::RoomData;
using game::online::VersionData;
using protocol::Value;

// These tests turn records into documents and back, first in plain memory and then through
// OnlineController on an in-memory database. Reading is lenient: a missing or mistyped field
// becomes unset or zero and raises no error. Database work finishes only when the main-thread
// queue is drained, so the later tests drain it before they look at callbacks or stored fields.
// This first test compares the whole document, so an extra field would fail it as surely as a lost
// one.
TEST(Records, ARoomAtCreationHasEveryMappedFieldWithNullsForTheUnset) {
    RoomData room;
    room.roomId = "local only";
    room.GameData = "{}";
    room.NumOfPlayers = 4;
    room.UserCount = 1;
    room.Timestamp = OnlineController::GetCurrentTimestamp();
    // Both this and roomId are filled so that their absence from the document below proves they
    // are left out on purpose.
    room.playerInfos = std::map<std::string, PlayerInfo>{{"red", {}}};
    Value doc = room.ToDocument();
    EXPECT_EQ(doc, (Value{{"LeaderBoard", nullptr},
                          {"GameData", "{}"},
                          {"NumOfPlayers", 4},
                          {"UserCount", 1},
                          {"Timestamp", protocol::ServerTimestamp()},
                          {"State", RoomData::CREATED},
                          {"TargetOpponentUid", nullptr}}));
    // The trip back is lossy: the two local fields come back unset, and the timestamp is still
    // only a request for the server's time, not a time.
    RoomData back = RoomData::FromDocument(doc);
    EXPECT_FALSE(back.roomId);
    EXPECT_FALSE(back.playerInfos);
    EXPECT_TRUE(back.Timestamp.is_null()) << "an unfilled server timestamp reads as null";
    EXPECT_EQ(back.GameData, "{}");
    EXPECT_EQ(back.UserCount, 1);
    EXPECT_FALSE(back.LeaderBoard);
}

TEST(Records, EachRecordSurvivesItsDocument) {
    PlayerInfo yellow{"yellow", "u1", std::nullopt, "Ann"};
    // Empty strings must come back as empty strings, distinct from the unset FacebookId of yellow,
    // which is written as null.
    PlayerInfo open{"green", "", "", ""};
    EXPECT_EQ(PlayerInfo::FromDocument(yellow.ToDocument()), yellow);
    EXPECT_EQ(PlayerInfo::FromDocument(open.ToDocument()), open);
    EXPECT_EQ(yellow.ToDocument()["FacebookId"], nullptr);
    PlayData play{std::vector<std::int32_t>{6, 2}, std::vector<std::string>{"red0", "red1"}};
    EXPECT_EQ(PlayData::FromDocument(play.ToDocument()), play);
    // Lists that are present but empty must not come back as unset ones.
    EXPECT_EQ(PlayData::FromDocument(
                  PlayData{std::vector<std::int32_t>{}, std::vector<std::string>{}}.ToDocument()),
              (PlayData{std::vector<std::int32_t>{}, std::vector<std::string>{}}));
    GameOverData over{std::vector<PlayerInfo>{yellow, open}, protocol::MakeTimestamp(1234)};
    EXPECT_EQ(GameOverData::FromDocument(over.ToDocument()), over);
    EXPECT_EQ(ChatData::FromDocument(ChatData{"hello"}.ToDocument()), ChatData{"hello"});
    EXPECT_EQ(VersionData::FromDocument(Value{{"Name", "1.2"}, {"Code", 12}}),
              (VersionData{"1.2", 12}));
}

TEST(Records, WrongTypesAndMissingFieldsReadAsUnset) {
    // 4294967298 is 2^32 + 2, so keeping the low 32 bits leaves the 2 expected for State. The
    // double 3.0 is accepted as the integer 3, while the text "four" gives 0.
    Value doc{{"NumOfPlayers", "four"},
              {"UserCount", 3.0},
              {"GameData", 5},
              {"LeaderBoard", "x"},
              {"State", INT64_C(4294967298)}};
    RoomData room = RoomData::FromDocument(doc);
    EXPECT_EQ(room.NumOfPlayers, 0);
    EXPECT_EQ(room.UserCount, 3);
    EXPECT_FALSE(room.GameData);
    EXPECT_FALSE(room.LeaderBoard);
    EXPECT_EQ(room.State, 2) << "read back into a 32-bit integer";
    // A bad element becomes 0 and keeps its place, so the list does not get shorter and later
    // entries do not shift.
    EXPECT_EQ(PlayData::FromDocument(Value{{"DiceVals", {1, "x"}}}).DiceVals,
              (std::vector<std::int32_t>{1, 0}));
    // Numbers read the same in a list as in a field: fractions cut off, huge ones clamped.
    EXPECT_EQ(PlayData::FromDocument(Value{{"DiceVals", {6.0, 2.5, 1e30, -1e30}}}).DiceVals,
              (std::vector<std::int32_t>{6, 2, INT32_MAX, INT32_MIN}));
    // A floating-point value beyond the range is clamped to the limit, unlike the 64-bit integer
    // in State above, which wraps.
    EXPECT_EQ(RoomData::FromDocument(Value{{"UserCount", 1e30}}).UserCount, INT32_MAX);
}

TEST(Records, TheEmptyRecordIsWhatAMissingDocumentGives) {
    EXPECT_TRUE(RoomData::FromDocument(Value::object()).IsEmpty());
    EXPECT_TRUE(PlayerInfo::FromDocument(Value::object()).IsEmpty());
    EXPECT_TRUE(PlayData::FromDocument(Value::object()).IsEmpty());
    EXPECT_TRUE(ChatData::FromDocument(Value::object()).IsEmpty());
    EXPECT_TRUE(GameOverData::FromDocument(Value::object()).IsEmpty());
    // VersionData is read from null here, not from an empty object; both count as a document with
    // nothing in it.
    EXPECT_TRUE(VersionData::FromDocument(nullptr).IsEmpty());
    EXPECT_FALSE(ChatData::FromDocument(Value{{"Message", ""}}).IsEmpty()) << "\"\" is not null";
    RoomData a, b;
    // Two records with the same count start out equal, so the timestamp set next is the only thing
    // that can make them differ.
    a.UserCount = b.UserCount = 2;
    EXPECT_EQ(a, b);
    b.Timestamp = protocol::MakeTimestamp(1);
    EXPECT_NE(a, b) << "records compare over all members";
}

TEST(Utils, AddToDictReplacesOrAddsAndReturnsTheSameDictionary) {
    std::map<std::string, int> dict{{"red", 1}};
    auto& same = game::online::Utils::AddToDict(dict, "red", 5);
    // Comparing addresses shows that the caller's own map was changed and returned, not a copy.
    EXPECT_EQ(&same, &dict);
    EXPECT_EQ(dict.size(), 1u);
    EXPECT_EQ(dict["red"], 5);
    game::online::Utils::AddToDict(dict, "blue", 2);
    EXPECT_EQ(dict.size(), 2u);
}

// Gives each test a controller on a fresh in-memory backend. The queue is declared before the
// controller, so it is built first and destroyed after the controller that holds the database
// using it.
class OnlineControllerWrites : public ::testing::Test {
  protected:
    void SetUp() override {
        online.database = std::make_shared<services::InMemoryDocumentDatabase>(
            std::make_shared<services::InMemoryBackend>(), queue);
    }
    // Repeats until a pass runs nothing, because a callback may itself queue more work.
    void Drain() {
        while (queue.Drain() > 0) {
        }
    }
    // The callback writes to a local by reference, so the drain has to come before the return.
    // Draining also completes any writes still pending at that point.
    Value Read(const std::string& path) {
        Value out;
        online.database->Get(
            path, [&](services::Result<services::DocumentSnapshot> r) { out = r.value.data; });
        Drain();
        return out;
    }
    engine::MainThreadQueue queue;
    OnlineController online;
};

TEST_F(OnlineControllerWrites, WriteDataMergesARecordOrAFieldMap) {
    int calls = 0;
    online.WriteData("users/u1", Value{{"CreatedOn", OnlineController::GetCurrentTimestamp()}},
                     [&] { ++calls; });
    // The trailing slash must lead to the same document as the write above, and the merge must
    // keep CreatedOn; both are checked below by reading users/u1.
    online.WriteData("users/u1/", Value{{"Name", "Ann"}}, [&] { ++calls; });
    online.WriteData("allPlayRooms/r/red/chatData", ChatData{"hi"}, [&] { ++calls; });
    Drain();
    EXPECT_EQ(calls, 3);
    Value user = Read("users/u1");
    // What was written was a request for the server's time; the stored field is a real timestamp.
    EXPECT_TRUE(protocol::IsTimestamp(user["CreatedOn"]));
    EXPECT_EQ(user["Name"], "Ann");
    EXPECT_EQ(Read("allPlayRooms/r/red/chatData"), (Value{{"Message", "hi"}}));
}

// A caller waiting on the callback must not hang when the update finds no document. The update
// does not create one either, so the read comes back empty.
TEST_F(OnlineControllerWrites, UpdateDataOnAMissingDocumentStillCallsBackOnce) {
    int calls = 0;
    online.UpdateData("allPlayRooms/none", Value{{"State", 1}}, [&] { ++calls; });
    Drain();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Read("allPlayRooms/none").empty());
    // A null callback is accepted, so only the update that follows raises the count, from 1 to 2.
    // That update changes State from 0 to 1 and leaves UserCount alone.
    online.WriteData("allPlayRooms/r", Value{{"State", 0}, {"UserCount", 1}}, nullptr);
    online.UpdateData("allPlayRooms/r", Value{{"State", 1}}, [&] { ++calls; });
    Drain();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Read("allPlayRooms/r"), (Value{{"State", 1}, {"UserCount", 1}}));
}

// There is no drain here: with no database the callbacks must run inside the calls themselves, so
// the count is 2 straight away.
TEST_F(OnlineControllerWrites, WithoutADatabaseTheCallbackStillRuns) {
    online.database.reset();
    int calls = 0;
    online.WriteData("users/u1", Value{{"a", 1}}, [&] { ++calls; });
    online.UpdateData("users/u1", Value{{"a", 1}}, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
}

}  // namespace
