// Rooms against real quartet-servers (SQLite, and two instances on one PostgreSQL): seats of
// new rooms, the random join's count steps and races, read-backs of gone and damaged rooms,
// and the user's live room list. Each device is a world of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

#include "OnlineDevices.hpp"
#include "game/online/RoomEnd.hpp"
#include "game/online/Rooms.hpp"
#include "support/ErrorLog.hpp"

namespace {

using game::online::PlayerInfo;
using game::online::RoomData;
using onlinetest::Device;
using onlinetest::Service;
using protocol::Value;

// Fixture for the tests below, run once per store named at the end of the file. The devices share
// nothing but the server, so a test makes a room on one device and checks it through another, or
// by reading the stored documents. Several tests expect a join to find no waiting room and to make
// a new one, so a room left over from another test would break them.
class Rooms : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // Setting ROOMS_LOG to any value, even an empty one, turns the log on, because getenv then
        // returns a non-null pointer.
        engine::Logger::SetStderrLevel(std::getenv("ROOMS_LOG") ? engine::LogLevel::Log
                                                                : engine::LogLevel::Off);
        // The seat race leaves 200 rooms of four waiting, more than one user's default quota,
        // and its devices read faster than any player, from one address.
        service = std::make_unique<Service>(GetParam(), "quartet_rooms",
                                            std::vector<std::string>{"--quota-documents", "5000",
                                                                     "--quota-anonymous-documents",
                                                                     "5000",
                                                                     "--rate-reads",
                                                                     "0",
                                                                     "--rate-reads-per-address",
                                                                     "0"});
        // A skip raised in SetUp keeps the test body from running, so the tests use the service
        // without checking it again.
        if (!service->Available()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
    }
    // The fixture outlives the locals of a test body, so the devices made there are gone before
    // the service is.
    std::unique_ptr<Service> service;
};

// Runs CreateRoom or JoinRoom on `device` and waits for its outcome; counts the callbacks.
struct RoomCall {
    // A count and not a flag, so that an outcome reported twice shows up as 2.
    int calls = 0;
    // Holds the latest outcome. It stays false when no callback came, so asserting on it also
    // catches a call that never answered.
    bool ready = false;
};

// Passing nullopt for `friends` makes a room that strangers may join; a queue seats its friends.
// The callback writes into a local of this function, which is why the function stays until the
// outcome has come.
RoomCall Create(Device& device, int players, std::optional<std::deque<PlayerInfo>> friends) {
    RoomCall call;
    game::online::CreateRoom(device.game(), players, std::move(friends), [&](bool ok) {
        ++call.calls;
        call.ready = ok;
    });
    device.RunUntil([&] { return call.calls > 0; });
    // A second callback within this time raises `calls` to 2, which the tests that expect exactly
    // 1 would notice.
    device.RunFor(std::chrono::milliseconds(100));  // nothing more may arrive
    return call;
}

// Returns at the first outcome, without the extra wait of Create, so `calls` does not show a
// second callback that comes later. A success can mean a seat in a waiting room or a new room; the
// tests tell them apart by room id and colour.
RoomCall Join(Device& device, int players) {
    RoomCall call;
    game::online::JoinRoom(device.game(), players, [&](bool ok) {
        ++call.calls;
        call.ready = ok;
    });
    device.RunUntil([&] { return call.calls > 0; });
    return call;
}

// Reads the device's own state, not the server. The next successful create or join replaces it, so
// tests copy the id before they make another call.
std::string RoomOf(Device& device) {
    return device.game().currentRoomData.roomId.value_or("");
}

// An unset colour gives "", which equals no seat's colour, so a comparison fails cleanly instead
// of throwing.
std::string Colour(Device& device) {
    return device.game().gameSetting.thisUserColor.value_or("");
}

// The first field stays unset because the seat is given out by CreateRoom. The third is derived
// from the user id: "abcdef123" gives "fb-abcdef".
PlayerInfo FriendRecord(const std::string& uid, const std::string& name) {
    return PlayerInfo{std::nullopt, uid, "fb-" + uid.substr(0, 6), name};
}

// Starts the live list without a callback, so tests wait on HasRoom for the room they need. Pair
// it with DestroyRoomListeners before the test ends.
void StartRoomList(Device& device) {
    auto& game = device.game();
    game::online::GetMyPlayRooms(game, "users/" + game.authentication.user->uid + "/myRooms",
                                 nullptr);
}

// The creator sits on yellow and friends are seated from the front of the queue, red first and
// then green. With three players and the queue Ann, Bob, the seats are red Ann, green Bob and
// yellow creator. The test checks the stored documents, the creator's own copy and the invitation
// in each friend's list.
TEST_P(Rooms, SeatsOfNewRoomsFollowTheFriendQueue) {
    auto creator = service->NewDevice();
    auto ann = service->NewDevice(), bob = service->NewDevice();
    const std::string annUid = ann->game().authentication.user->uid;
    const std::string bobUid = bob->game().authentication.user->uid;
    struct Case {
        int players;
        std::vector<PlayerInfo> friends;
        // A colour left out of the map must have no info document at all, which differs from an
        // open seat, whose document exists with an empty Uid.
        std::map<std::string, std::string> seatUids;  // colour -> uid ("" open)
    };
    const std::string me = creator->game().authentication.user->uid;
    // Two players use red and yellow, three add green and four add blue. With four players and one
    // friend, Ann takes red while green and blue stay open.
    const std::vector<Case> cases = {
        {2, {FriendRecord(annUid, "Ann Lee")}, {{"red", annUid}, {"yellow", me}}},
        {3,
         {FriendRecord(annUid, "Ann Lee"), FriendRecord(bobUid, "Bob")},
         {{"red", annUid}, {"green", bobUid}, {"yellow", me}}},
        {4,
         {FriendRecord(annUid, "Ann")},
         {{"red", annUid}, {"green", ""}, {"yellow", me}, {"blue", ""}}},
        {4, {}, {{"red", ""}, {"green", ""}, {"yellow", me}, {"blue", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players);
        std::deque<PlayerInfo> queue(c.friends.begin(), c.friends.end());
        const RoomCall call = Create(*creator, c.players, queue);
        ASSERT_TRUE(call.ready);
        EXPECT_EQ(call.calls, 1);
        EXPECT_EQ(Colour(*creator), "yellow");
        const std::string room = RoomOf(*creator);
        const auto doc = creator->Read("allPlayRooms/" + room);
        ASSERT_TRUE(doc);
        // The count is 1 even where friends already hold seats: an invitation reserves a seat but
        // does not count as a user in the room.
        EXPECT_EQ((*doc)["UserCount"], 1);
        EXPECT_EQ((*doc)["NumOfPlayers"], c.players);
        EXPECT_EQ((*doc)["GameData"], "{}");
        EXPECT_TRUE((*doc)["LeaderBoard"].is_null());
        EXPECT_TRUE((*doc)["TargetOpponentUid"].is_null());
        for (const char* colour : {"red", "green", "yellow", "blue"}) {
            const auto info = creator->Read("allPlayRooms/" + room + "/" + colour + "/info");
            const auto it = c.seatUids.find(colour);
            // For two players this covers green and blue, for three players blue.
            if (it == c.seatUids.end()) {
                EXPECT_FALSE(info) << colour << " has no seat";
                continue;
            }
            ASSERT_TRUE(info) << colour;
            EXPECT_EQ((*info)["Uid"], it->second) << colour;
            EXPECT_EQ((*info)["Color"], colour);
            EXPECT_TRUE(creator->Read("allPlayRooms/" + room + "/" + colour + "/chatData"));
        }
        const auto& seats = *creator->game().currentRoomData.playerInfos;
        if (c.players == 2) {
            EXPECT_EQ(seats.at("red").Name, "Ann") << "first word of the name";
        }
        // The creator has no name of its own here, so one is built from the user id: an id
        // starting with "k3f9" gives "Guest-k3f9".
        EXPECT_EQ(seats.at("yellow").Name, "Guest-" + me.substr(0, 4));
        EXPECT_TRUE(creator->Read("users/" + me + "/myRooms/" + room));
        for (const auto& f : c.friends) {
            // The entry is read on the friend's own device, which shows that the invitation
            // reached that user's list on the server.
            Device& invited = f.Uid == annUid ? *ann : *bob;
            std::optional<Value> entry;
            // Polled, so the test does not depend on the invitation being stored by the time the
            // creator's callback runs.
            invited.RunUntil([&] {
                entry = invited.Read("users/" + *f.Uid + "/myRooms/" + room);
                return entry.has_value();
            });
            ASSERT_TRUE(entry);
            // Challenge marks the entry as an invitation; the room list sorts such rooms into its
            // challenges.
            EXPECT_EQ((*entry)["Challenge"], true);
        }
    }
}

// The creator is the first of four. The joiners take red, green and blue in that order and the
// stored count goes 2, 3, 4. A fifth user then finds the room full and gets yellow in a room of
// its own.
TEST_P(Rooms, RandomJoinersTakeTheNextSeatAndStepTheCountUntilFull) {
    auto creator = service->NewDevice();
    ASSERT_TRUE(Create(*creator, 4, std::nullopt).ready);
    const std::string room = RoomOf(*creator);
    const char* expected[] = {"red", "green", "blue"};
    for (int k = 1; k <= 3; ++k) {
        // This device is destroyed at the end of the pass, yet its seat stays taken: the next pass
        // expects the next colour and a count one higher.
        auto joiner = service->NewDevice();
        const RoomCall call = Join(*joiner, 4);
        ASSERT_TRUE(call.ready);
        EXPECT_EQ(RoomOf(*joiner), room);
        EXPECT_EQ(Colour(*joiner), expected[k - 1]);
        // The creator is counted too, so after joiner k the count is k + 1.
        EXPECT_EQ((*joiner->Read("allPlayRooms/" + room))["UserCount"], k + 1);
        const auto& infos = *joiner->game().currentRoomData.playerInfos;
        EXPECT_EQ(infos.at(expected[k - 1]).Uid, joiner->game().authentication.user->uid);
        EXPECT_TRUE(
            joiner->Read("users/" + joiner->game().authentication.user->uid + "/myRooms/" + room));
    }
    auto late = service->NewDevice();
    ASSERT_TRUE(Join(*late, 4).ready);
    EXPECT_NE(RoomOf(*late), room) << "a full room is never chosen";
    EXPECT_EQ(Colour(*late), "yellow") << "no room to join: a new one";
}

// Creating the room has to fail as a whole when the invited friend cannot be seated. Both cases
// ask for two players, so a room made in spite of the failure would leave red for the stranger at
// the end.
TEST_P(Rooms, NoRoomIsMadeForAFriendWhoCannotTakeTheSeatSoNoStrangerTakesIt) {
    auto creator = service->NewDevice(), gone = service->NewDevice();
    const std::string goneUid = gone->game().authentication.user->uid;
    std::optional<services::Status> deleted;
    // The user record is removed first, and the wait below keeps the invitation from being sent
    // while the delete is still on its way.
    gone->db().Delete("users/" + goneUid, [&](services::Status s) { deleted = s; });
    ASSERT_TRUE(gone->RunUntil([&] { return deleted.has_value(); }));
    const struct {
        const char* what;
        PlayerInfo friendInfo;
    } cases[] = {
        {"no user id", PlayerInfo{std::nullopt, std::nullopt, "fb-none", "No Id"}},
        {"an account that is gone", FriendRecord(goneUid, "Gone")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the single expected line belongs to that case alone.
        testsupport::ErrorLog errors;
        const RoomCall call = Create(*creator, 2, std::deque<PlayerInfo>{c.friendInfo});
        EXPECT_FALSE(call.ready);
        EXPECT_EQ(call.calls, 1);
        EXPECT_EQ(errors.lines.size(), 1u);
    }
    // Had the seat been left open, the stranger would have joined it as red.
    auto stranger = service->NewDevice();
    ASSERT_TRUE(Join(*stranger, 2).ready);
    EXPECT_EQ(Colour(*stranger), "yellow") << "no room waits: the stranger made its own";
}

// Covers two rooms that a random join must pass by although their count is 1 of 2: one whose
// second seat is held for a friend, and one that the joining user made.
TEST_P(Rooms, ARandomJoinPassesFriendsRoomsAndTheUsersOwnRooms) {
    auto creator = service->NewDevice(), ann = service->NewDevice();
    const std::string annUid = ann->game().authentication.user->uid;
    ASSERT_TRUE(Create(*creator, 2, std::deque<PlayerInfo>{FriendRecord(annUid, "Ann")}).ready);
    const std::string friendsRoom = RoomOf(*creator);
    auto stranger = service->NewDevice();
    ASSERT_TRUE(Join(*stranger, 2).ready);
    EXPECT_NE(RoomOf(*stranger), friendsRoom);
    // Read after the stranger's join, so it would show the stranger's id if the join had taken the
    // reserved seat.
    EXPECT_EQ((*stranger->Read("allPlayRooms/" + friendsRoom + "/red/info"))["Uid"], annUid)
        << "the invited friend keeps the seat";
    EXPECT_EQ((*stranger->Read("allPlayRooms/" + friendsRoom))["UserCount"], 1);

    // The stranger's own waiting room is in its list: it is not joined again.
    const std::string ownRoom = RoomOf(*stranger);
    StartRoomList(*stranger);
    // The join must not start before the room is listed, because the list is how the user's own
    // rooms are known.
    ASSERT_TRUE(
        stranger->RunUntil([&] { return game::online::HasRoom(stranger->game(), ownRoom); }));
    ASSERT_TRUE(Join(*stranger, 2).ready);
    EXPECT_NE(RoomOf(*stranger), ownRoom);
    game::online::DestroyRoomListeners(stranger->game());
}

// Reading a room that cannot be played still calls back, with an empty RoomData. The test takes
// one room through three states, intact, damaged and deleted, and then asks for an id that never
// existed.
TEST_P(Rooms, GoneAndDamagedRoomsReadBackEmptyWithALogLine) {
    testsupport::ErrorLog errors;
    auto creator = service->NewDevice();
    ASSERT_TRUE(Create(*creator, 2, std::nullopt).ready);
    const std::string room = RoomOf(*creator);
    // Tells two results apart: nullopt means that no callback came, while an empty RoomData means
    // that the callback came and there is no playable room.
    auto readBack = [&](const std::string& id) {
        std::optional<RoomData> got;
        game::online::GetRoomData(creator->game(), id, false, [&](RoomData r) { got = r; });
        creator->RunUntil([&] { return got.has_value(); });
        return got;
    };
    auto intact = readBack(room);
    ASSERT_TRUE(intact);
    // The baseline: both seats have an info and a play document from the start, although just the
    // creator is in the room.
    EXPECT_EQ(intact->playerInfos->size(), 2u);
    EXPECT_EQ(intact->playerDatas->size(), 2u);

    // A seat without its play document: the room cannot be played.
    std::optional<services::Status> deleted;
    // Removing red's play document leaves yellow as the one complete seat, hence "1 of 2" in the
    // log line expected below.
    creator->db().Delete("allPlayRooms/" + room + "/red/playData", [&](auto s) { deleted = s; });
    creator->RunUntil([&] { return deleted.has_value(); });
    auto damaged = readBack(room);
    ASSERT_TRUE(damaged);
    EXPECT_TRUE(damaged->IsEmpty());
    EXPECT_TRUE(std::any_of(errors.lines.begin(), errors.lines.end(), [&](const auto& l) {
        return l.find("room " + room + " has 1 of 2 seats") != std::string::npos;
    }));
    // A random joiner passes it (its open seat has no play document).
    auto joiner = service->NewDevice();
    ASSERT_TRUE(Join(*joiner, 2).ready);
    EXPECT_NE(RoomOf(*joiner), room);

    game::online::DeleteRoomData(creator->game(), room);
    // The delete is given no callback here, so its effect is awaited by reading until the room
    // document is gone.
    ASSERT_TRUE(creator->RunUntil([&] { return !creator->Read("allPlayRooms/" + room); }));
    // Checked right after the room document disappears, so the chat documents must not outlast it.
    EXPECT_FALSE(creator->Read("allPlayRooms/" + room + "/yellow/chatData"))
        << "the chat documents go with the room";
    auto gone = readBack(room);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->IsEmpty());
    EXPECT_TRUE(readBack("no-such-room")->IsEmpty());
}

// Several devices race for the seats of one waiting room: each gets its own seat and the
// stored count is exact, round after round.
TEST_P(Rooms, DevicesRacingForOneRoomGetDistinctSeatsAndAnExactCount) {
    // Each round ends with its room full, and a full room is not chosen, so the racers of the next
    // round can find just the room made for them.
    constexpr int kRounds = 200;
    auto creator = service->NewDevice();
    std::vector<std::unique_ptr<Device>> racers;
    for (int i = 0; i < 3; ++i) racers.push_back(service->NewDevice());
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Create(*creator, 4, std::nullopt).ready);
        const std::string room = RoomOf(*creator);
        // Sized before the joins start: the callbacks hold a reference to the vector and an index
        // into it.
        std::vector<RoomCall> calls(racers.size());
        // The three joins are started before any device handles its replies, so that they overlap
        // on the server.
        for (std::size_t i = 0; i < racers.size(); ++i)
            game::online::JoinRoom(racers[i]->game(), 4, [&calls, i](bool ok) {
                ++calls[i].calls;
                calls[i].ready = ok;
            });
        const auto allDone = [&] {
            return std::all_of(calls.begin(), calls.end(), [](auto& c) { return c.calls > 0; });
        };
        // Each device has a main-thread queue of its own, and callbacks run when it is drained.
        // Draining the three in turn lets the joins advance together; waiting for one racer at a
        // time would take away the race. A round gets at most 30 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!allDone() && std::chrono::steady_clock::now() < deadline)
            for (auto& racer : racers) racer->rt.mainThread().Drain();
        ASSERT_TRUE(allDone());
        // Two racers on the same seat would leave fewer than three colours in the set, for example
        // red and green alone.
        std::set<std::string> seats;
        for (std::size_t i = 0; i < racers.size(); ++i) {
            ASSERT_TRUE(calls[i].ready);
            ASSERT_EQ(calls[i].calls, 1);
            ASSERT_EQ(RoomOf(*racers[i]), room);
            seats.insert(Colour(*racers[i]));
        }
        ASSERT_EQ(seats, (std::set<std::string>{"red", "green", "blue"}));
        // One creator and three joiners. If two joins had both read 2 and both written 3, the
        // count would end below 4.
        ASSERT_EQ((*creator->Read("allPlayRooms/" + room))["UserCount"], 4);
        for (const char* colour : {"red", "green", "blue"}) {
            const auto info = *creator->Read("allPlayRooms/" + room + "/" + colour + "/info");
            // The search finds an owner because the seats were just asserted to be these three
            // colours. Comparing ids shows that the stored seat belongs to the device that
            // believes it has it.
            const auto owner = std::find_if(racers.begin(), racers.end(),
                                            [&](auto& r) { return Colour(*r) == colour; });
            ASSERT_EQ(info["Uid"], (*owner)->game().authentication.user->uid);
        }
    }
}

// Two rooms made for friends are listed first and must not count as waiting, whoever made them. A
// random join then makes a room of the user's own, and that one is returned.
TEST_P(Rooms, TheWaitingRoomIsTheUsersOwnRandomRoomNeverAFriendsRoom) {
    auto me = service->NewDevice(), host = service->NewDevice(), pal = service->NewDevice();
    auto& game = me->game();
    const std::string uid = game.authentication.user->uid;
    StartRoomList(*me);
    // Both friends rooms wait for a player: the invitation from the host, and the user's own.
    ASSERT_TRUE(Create(*host, 2, std::deque<PlayerInfo>{FriendRecord(uid, "Me")}).ready);
    const std::string invitation = RoomOf(*host);
    // Both friends rooms have to be in the list before the empty answer is checked below; with an
    // empty list that check would pass without proving anything.
    ASSERT_TRUE(me->RunUntil([&] { return game::online::HasRoom(game, invitation); }));
    const std::string palUid = pal->game().authentication.user->uid;
    ASSERT_TRUE(Create(*me, 2, std::deque<PlayerInfo>{FriendRecord(palUid, "Pal")}).ready);
    const std::string friendsRoom = RoomOf(*me);
    ASSERT_TRUE(me->RunUntil([&] { return game::online::HasRoom(game, friendsRoom); }));
    EXPECT_TRUE(game::online::GetWaitingRoom(game).IsEmpty());

    // Both rooms listed so far are closed to a random join, so this one makes a new room.
    ASSERT_TRUE(Join(*me, 2).ready);
    const std::string randomRoom = RoomOf(*me);
    ASSERT_TRUE(me->RunUntil([&] { return game::online::HasRoom(game, randomRoom); }));
    EXPECT_EQ(game::online::GetWaitingRoom(game).roomId, randomRoom);
    game::online::DestroyRoomListeners(game);
}

// The list is followed through two lives. The first starts empty and picks up rooms as their
// entries appear; the second starts with entries already stored and has to sort out which still
// lead to a room worth listing.
TEST_P(Rooms, TheRoomListFollowsTheEntriesAndSkipsFinishedAndGoneRooms) {
    auto me = service->NewDevice();
    auto& game = me->game();
    const std::string uid = game.authentication.user->uid;
    int listed = 0;
    // The callback reports that the entries present at the start have been dealt with. Rooms added
    // later are awaited through HasRoom.
    game::online::GetMyPlayRooms(game, "users/" + uid + "/myRooms", [&] { ++listed; });
    ASSERT_TRUE(me->RunUntil([&] { return listed == 1; })) << "an empty list calls back at once";
    EXPECT_TRUE(game.onlineController.myPlayRooms.empty());

    ASSERT_TRUE(Create(*me, 2, std::nullopt).ready);
    const std::string first = RoomOf(*me);
    ASSERT_TRUE(me->RunUntil([&] { return game::online::HasRoom(game, first); }));
    // Three players this time. Both rooms now wait, so the order in which they were made decides
    // which one is returned.
    ASSERT_TRUE(Create(*me, 3, std::nullopt).ready);
    const std::string second = RoomOf(*me);
    ASSERT_TRUE(me->RunUntil([&] { return game::online::HasRoom(game, second); }));
    EXPECT_EQ(*game::online::GetWaitingRoom(game).roomId, first) << "earliest first";

    // An invitation is listed as a challenge.
    auto host = service->NewDevice();
    ASSERT_TRUE(Create(*host, 2, std::deque<PlayerInfo>{FriendRecord(uid, "Me")}).ready);
    const std::string invitation = RoomOf(*host);
    ASSERT_TRUE(me->RunUntil([&] { return game::online::HasRoom(game, invitation); }));
    const auto& challenges = game.onlineController.challenges;
    EXPECT_NE(std::find(challenges.begin(), challenges.end(), invitation), challenges.end());

    // A listener stopped by DestroyRoomListeners hears nothing more.
    game::online::DestroyRoomListeners(game);
    // The room is made after the stop, and its entry is stored on the server all the same; the
    // second list below finds it.
    ASSERT_TRUE(Create(*me, 2, std::nullopt).ready);
    const std::string unheard = RoomOf(*me);
    // An absence cannot be awaited, so the device runs for a fixed time in which a live listener
    // would have reported the entry.
    me->RunFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(game::online::HasRoom(game, unheard));

    // A new list: a finished entry and a gone room are accounted for and not listed.
    me->Merge("users/" + uid + "/myRooms/" + first, {{"LeaderBoard", Value::array()}});
    game::online::DeleteRoomData(*&game, second);
    // The new list must start after the room is really gone, or it could still read it and list
    // it.
    ASSERT_TRUE(me->RunUntil([&] { return !me->Read("allPlayRooms/" + second); }));
    listed = 0;
    game::online::GetMyPlayRooms(game, "users/" + uid + "/myRooms", [&] { ++listed; });
    // The checks below follow at once, so the callback must not come before each stored entry has
    // been looked up, including those that end up unlisted.
    ASSERT_TRUE(me->RunUntil([&] { return listed == 1; }));
    EXPECT_FALSE(game::online::HasRoom(game, first));
    EXPECT_FALSE(game::online::HasRoom(game, second));
    EXPECT_TRUE(game::online::HasRoom(game, invitation));
    // The room that the stopped listener missed is found now, since its entry was stored all
    // along.
    EXPECT_TRUE(game::online::HasRoom(game, unheard));
    game::online::DestroyRoomListeners(game);
}

// The listener first delivers the room as it stands, then each awaited change, and at the end an
// empty RoomData once the room is deleted.
TEST_P(Rooms, ARoomListenerHearsChangesAndTheRoomsEnd) {
    auto me = service->NewDevice();
    ASSERT_TRUE(Create(*me, 2, std::nullopt).ready);
    const std::string room = RoomOf(*me);
    std::vector<RoomData> heard;
    auto listener = game::online::ListenForRoomUpdates(me->game(), "allPlayRooms/" + room,
                                                       [&](RoomData r) { heard.push_back(r); });
    // This first update comes without any change to the room. Waiting for it keeps it apart from
    // the update caused by the write below.
    ASSERT_TRUE(me->RunUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard[0].NumOfPlayers, 2);
    EXPECT_FALSE(heard[0].roomId) << "an update carries no id";
    // Set on the device alone. UpdateRoomGameData is passed just the game data, yet the listener
    // hears ONGOING, so the state travels with that write from currentRoomData.
    me->game().currentRoomData.State = RoomData::ONGOING;
    game::online::UpdateRoomGameData(me->game(), R"({"md":3,"t":"red"})");
    ASSERT_TRUE(me->RunUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[1].GameData, R"({"md":3,"t":"red"})");
    EXPECT_EQ(heard[1].State, RoomData::ONGOING);
    game::online::DeleteRoomData(me->game(), room);
    // Looks at the last update and not at a fixed position, so further updates before the end do
    // no harm.
    ASSERT_TRUE(me->RunUntil([&] { return !heard.empty() && heard.back().IsEmpty(); }));
    // Stopped while `heard` still exists, because the callback appends to it.
    listener.Stop();
}

// The parameter doubles as the test name's suffix, so one store can be picked with a filter.
// GoogleTest accepts letters, digits and underscores there, which rules out a connection string as
// the parameter.
INSTANTIATE_TEST_SUITE_P(Stores, Rooms, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
