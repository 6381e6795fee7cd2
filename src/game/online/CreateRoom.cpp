// A new room: the invited friends checked first, then the room document, its seats, the
// creator's entry and the invitations in one commit, so that nobody (a random joiner, an
// invited friend's device) ever reads a half-laid room and no crash leaves a room whose
// friends were never told; then the read-back.
#include <deque>
#include <functional>
#include <random>

#include "engine/Log.hpp"
#include "game/GameState.hpp"
#include "game/board/GameSetting.hpp"
#include "game/online/records/OnlineController.hpp"
#include "game/online/Rooms.hpp"
#include "game/online/Seats.hpp"
#include "game/online/WriteBatch.hpp"

namespace game::online {
namespace {

using protocol::MutationKind;
using protocol::Value;

// The creator is already counted as the first user. The "{}" snapshot is what SetRoomParams takes
// for a room without a game to resume.
RoomData NewRoom(int numOfPlayers) {
    RoomData room;
    room.GameData = "{}";
    room.NumOfPlayers = numOfPlayers;
    room.UserCount = 1;
    room.Timestamp = OnlineController::GetCurrentTimestamp();
    room.State = RoomData::CREATED;
    return room;
}

// The seats of a new room, in colour order, and the friends invited to it.
struct Layout {
    WriteBatch writes;
    // User ids gathered while the seats are laid out, kept until the commit has succeeded and the
    // invitations can go out.
    std::vector<std::string> invited;
};

// Queues the three documents of one seat under the room's path and the seat's colour. The record
// must have its colour set, as it is read without a test.
void AddSeat(Layout& layout, const std::string& room, const PlayerInfo& seat) {
    const std::string base = room + "/" + *seat.Color;
    layout.writes.Add(MutationKind::Set, base + "/info", seat.ToDocument());
    layout.writes.Add(MutationKind::Set, base + "/playData",
                      {{"DiceVals", Value::array()}, {"PieceVals", Value::array()}});
    layout.writes.Add(MutationKind::Set, base + "/chatData", {{"Message", ""}});
}

// The next friend of the queue for `colour`, or the open seat when none is left.
PlayerInfo NextSeat(std::optional<std::deque<PlayerInfo>>& friends, const std::string& colour,
                    Layout& layout) {
    if (!friends || friends->empty()) return OpenSeatRecord(colour);
    const PlayerInfo invited = friends->front();
    friends->pop_front();
    // An empty record uses up its place in the queue and leaves that seat open, so the friends
    // behind it keep their seats. With the queue A, empty, B and three opponents, A gets the first
    // opponent seat, the second stays open and B gets the third.
    if (invited.IsEmpty()) return OpenSeatRecord(colour);
    // CheckFriends has already refused a non-empty record without a user id, so the id is there to
    // read.
    layout.invited.push_back(*invited.Uid);
    return FriendSeatRecord(invited, colour);
}

// An identifier like those the service gives added documents: its room document is
// written in the same commit as the rest of the room.
std::string NewRoomId() {
    std::random_device random;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (int i = 0; i < 20; ++i) id += "0123456789abcdef"[digit(random)];
    return id;
}

void Invite(Layout& layout, const std::string& roomId, const std::string& uid) {
    layout.writes.Add(
        MutationKind::Set, "users/" + uid + "/myRooms/" + roomId,
        {{"Timestamp", OnlineController::GetCurrentTimestamp()}, {"Challenge", true}});
}

Layout LayOut(const PlayerInfo& own, const std::string& roomId, int numOfPlayers,
              std::optional<std::deque<PlayerInfo>> friends) {
    Layout layout;
    const std::string room = "allPlayRooms/" + roomId;
    // Version 0: only where no document is, as the service's own add.
    layout.writes.Add(MutationKind::Set, room, NewRoom(numOfPlayers).ToDocument(), 0);
    const auto opponents = OpponentSeats(numOfPlayers);
    for (const auto& colour : quartet::GameSetting::colors) {
        if (colour == kCreatorColour)
            AddSeat(layout, room, own);
        else if (std::find(opponents.begin(), opponents.end(), colour) != opponents.end())
            AddSeat(layout, room, NextSeat(friends, colour, layout));
    }
    layout.writes.Add(MutationKind::Set, "users/" + *own.Uid + "/myRooms/" + roomId,
                      {{"Timestamp", OnlineController::GetCurrentTimestamp()}});
    for (const auto& uid : layout.invited) Invite(layout, roomId, uid);
    return layout;
}

void ReadCreatedRoom(quartet::GameState& game, const std::string& roomId, RoomReady CallBack) {
    GetRoomData(game, roomId, true, [&game, CallBack = std::move(CallBack)](RoomData room) {
        if (room.IsEmpty()) {
            engine::LogError("CreateRoom: the new room cannot be read back");
            return CallBack(false);
        }
        game.currentRoomData = std::move(room);
        CallBack(true);
    });
}

void AddRoom(quartet::GameState& game, int numOfPlayers,
             std::optional<std::deque<PlayerInfo>> friends, RoomReady CallBack) {
    const auto own = OwnSeatRecord(game, kCreatorColour);
    if (!own) {
        engine::LogError("CreateRoom: nobody is signed in");
        return CallBack(false);
    }
    game.gameSetting.thisUserColor = kCreatorColour;
    const std::string roomId = NewRoomId();
    Layout layout = LayOut(*own, roomId, numOfPlayers, std::move(friends));
    if (!layout.writes.Ok()) return CallBack(false);
    game.onlineController.database->Commit(
        layout.writes.Take(),
        [&game, roomId, CallBack = std::move(CallBack)](services::Status status) {
            if (status) {
                engine::LogError("CreateRoom failed: " + status->message);
                return CallBack(false);
            }
            ReadCreatedRoom(game, roomId, CallBack);
        });
}

// The id becomes one segment of paths such as "users/<id>/myRooms". A slash inside it would split
// it into further segments, and an empty id would leave the segment blank.
bool UsableUid(const PlayerInfo& friendInfo) {
    const auto& uid = friendInfo.Uid;
    return uid && !uid->empty() && uid->find('/') == std::string::npos;
}

// Every invited friend must be someone who can take the seat: a seat left open for a friend
// without a usable id, or whose account is gone, is one a stranger's random join could take.
void CheckFriends(quartet::GameState& game, std::deque<PlayerInfo> left,
                  std::function<void(bool)> done) {
    while (!left.empty() && left.front().IsEmpty()) left.pop_front();
    // Reached with an empty queue when no friend was invited or the last one has passed, so a room
    // with open seats only is allowed.
    if (left.empty()) return done(true);
    const PlayerInfo next = std::move(left.front());
    left.pop_front();
    const std::string who = next.Name.value_or("") + " (" + next.Uid.value_or("") + ")";
    if (!UsableUid(next)) {
        engine::LogError("CreateRoom: " + who + " has no usable user id; no room is made");
        return done(false);
    }
    // Accounts are read one at a time: the callback takes the rest of the queue along and calls
    // CheckFriends again with it. The first failure ends the chain with false, before any room
    // document exists.
    game.onlineController.database->Get(
        "users/" + *next.Uid, [&game, who, left = std::move(left), done = std::move(done)](
                                  services::Result<services::DocumentSnapshot> user) mutable {
            if (!user.Ok()) {
                engine::LogError("CreateRoom: the account of " + who +
                                 " cannot be read: " + user.error->message);
                return done(false);
            }
            if (!user.value.Exists()) {
                engine::LogError("CreateRoom: the account of " + who + " is gone; no room is made");
                return done(false);
            }
            CheckFriends(game, std::move(left), std::move(done));
        });
}

}  // namespace

// Runs as a chain of callbacks: CheckFriends, AddRoom, SeatRoom, then ReadCreatedRoom. They hold
// the game state by reference, so it must outlive the chain. A failed step passes false to
// CallBack, which can happen before this function returns.
void CreateRoom(quartet::GameState& game, int numOfPlayers,
                std::optional<std::deque<PlayerInfo>> friends, RoomReady CallBack) {
    auto& database = game.onlineController.database;
    if (!database || !game.authentication.user) {
        engine::LogError("CreateRoom: not connected or not signed in");
        return CallBack(false);
    }
    // The check works on a copy because it empties its queue and drops empty records, while
    // NextSeat still needs those to keep seats open.
    std::deque<PlayerInfo> invited = friends.value_or(std::deque<PlayerInfo>{});
    CheckFriends(game, std::move(invited),
                 [&game, numOfPlayers, friends = std::move(friends),
                  CallBack = std::move(CallBack)](bool usable) mutable {
                     if (!usable) return CallBack(false);
                     AddRoom(game, numOfPlayers, std::move(friends), std::move(CallBack));
                 });
}

}  // namespace game::online
