/*
 * Closes an online match in the service's documents and in the user's local room list.
 * FinishOnlineMatch and CloseFinishedRoom run the same chain: the leader board is built from the
 * current room and written to the user's entry, and the answer to that write drops the room
 * locally and starts its deletion. The pending callbacks hold the game state by reference, so it
 * must outlive them.
 */
#include "game/online/RoomEnd.hpp"

#include <algorithm>

#include "game/GameState.hpp"

namespace game::online {
namespace {

// Names the seat documents to delete, and sets the order in which RematchFriends lists the
// players.
const char* const kColours[] = {"red", "green", "yellow", "blue"};

// Removes the first room of the user's list with this id.
void ForgetRoom(quartet::GameState& game, const std::string& roomId) {
    auto& rooms = game.onlineController.myPlayRooms;
    auto it = std::find_if(rooms.begin(), rooms.end(),
                           [&](const RoomData& room) { return room.roomId == roomId; });
    if (it != rooms.end()) rooms.erase(it);
}

}  // namespace

void UpdateRoomGameData(quartet::GameState& game, const std::string& text) {
    const RoomData& room = game.currentRoomData;
    if (!room.roomId) return;
    game.onlineController.UpdateData("allPlayRooms/" + *room.roomId,
                                     {{"GameData", text},
                                      {"Timestamp", OnlineController::GetCurrentTimestamp()},
                                      {"State", room.State}},
                                     nullptr);
}

void SaveMyRoomData(quartet::GameState& game, const std::string& roomId,
                    const std::optional<std::string>&, const std::vector<PlayerInfo>& LeaderBoard,
                    std::function<void()> CallBack) {
    const auto& user = game.authentication.user;
    if (!user) {
        if (CallBack) CallBack();
        return;
    }
    // An empty leader board is still written as an array: ListRooms and ReadRoomTurns go by the
    // presence of the field to tell that the match has ended for this user.
    protocol::Value board = protocol::Value::array();
    for (const PlayerInfo& info : LeaderBoard) board.push_back(info.ToDocument());
    game.onlineController.UpdateData(
        "users/" + user->uid + "/myRooms/" + roomId,
        {{"Timestamp", OnlineController::GetCurrentTimestamp()}, {"LeaderBoard", board}},
        std::move(CallBack));
}

void DeleteRoomData(quartet::GameState& game, const std::string& roomId,
                    std::function<void()> deleted) {
    auto& database = game.onlineController.database;
    if (!database) {
        if (deleted) deleted();
        return;
    }
    const std::string room = "allPlayRooms/" + roomId;
    // The seat documents have paths of their own, so each is deleted by its own call. Their
    // answers are not waited for; only that of the room document is passed on.
    for (const char* colour : kColours) {
        database->Delete(room + "/" + colour + "/info", nullptr);
        database->Delete(room + "/" + colour + "/playData", nullptr);
        database->Delete(room + "/" + colour + "/chatData", nullptr);
    }
    database->Delete(room, [deleted = std::move(deleted)](services::Status) {
        if (deleted) deleted();
    });
}

std::vector<PlayerInfo> LeaderBoardOf(const quartet::GameState& game,
                                      const std::vector<std::string>& ranking) {
    std::vector<PlayerInfo> board;
    const auto& infos = game.currentRoomData.playerInfos;
    if (!infos) return board;
    // A colour without a player record is skipped and the later ones move up: ranking red, blue,
    // green with records for red and green only gives two entries, red then green.
    for (const auto& colour : ranking)
        if (auto it = infos->find(colour); it != infos->end()) board.push_back(it->second);
    return board;
}

void FinishOnlineMatch(quartet::GameState& game, std::function<void()> done) {
    auto& setting = game.gameSetting;
    RoomData& room = game.currentRoomData;
    if (!room.roomId) {
        if (done) done();
        return;
    }
    // The live ranking: the last snapshot this device saved may predate the finish that
    // ended the match (the finisher's device saves it), and then no device deleted the room.
    const auto& ranking = setting.rankingList;
    // With the ranking blue, red, the device playing red deletes the room and the one playing blue
    // leaves it. An empty ranking deletes nothing.
    const bool deleteRoom =
        !ranking.empty() && ranking.front() != setting.thisUserColor.value_or("");
    room.LeaderBoard = LeaderBoardOf(game, setting.rankingList);
    // Copied, since the current room may have changed by the time the write is answered.
    const std::string roomId = *room.roomId;
    SaveMyRoomData(game, roomId, std::nullopt, *room.LeaderBoard,
                   [&game, roomId, deleteRoom, done = std::move(done)] {
                       ForgetRoom(game, roomId);
                       if (deleteRoom)
                           DeleteRoomData(game, roomId, done);
                       else if (done)
                           done();
                   });
}

std::deque<PlayerInfo> RematchFriends(const quartet::GameState& game) {
    std::deque<PlayerInfo> friends;
    const auto& infos = game.currentRoomData.playerInfos;
    const auto& user = game.authentication.user;
    if (!infos || !user) return friends;
    for (const char* colour : kColours)
        if (auto it = infos->find(colour); it != infos->end()) {
            const PlayerInfo& seat = it->second;
            // Open seats have no user id or an empty one, and the user's own seat is left out by
            // its id.
            if (seat.Uid && !seat.Uid->empty() && seat.Uid != user->uid) friends.push_back(seat);
        }
    return friends;
}

void CloseFinishedRoom(quartet::GameState& game) {
    auto& setting = game.gameSetting;
    RoomData& room = game.currentRoomData;
    if (!room.roomId || !setting.currentGameData) return;
    // Takes the ranking from the restored snapshot, where FinishOnlineMatch takes the live list.
    room.LeaderBoard = LeaderBoardOf(game, setting.currentGameData->ranking);
    const std::string roomId = *room.roomId;
    SaveMyRoomData(game, roomId, std::nullopt, *room.LeaderBoard, [&game, roomId] {
        ForgetRoom(game, roomId);
        DeleteRoomData(game, roomId);
    });
}

}  // namespace game::online
