#pragma once
// The online side of a match's end: the snapshot in the room, the user's result in their
// room list, and the removal of the room.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/online/records/PlayerInfo.hpp"

namespace quartet {
class GameState;
}

namespace game::online {

/// Updates the room of the current match with the snapshot text, the time and its state.
void UpdateRoomGameData(quartet::GameState& game, const std::string& text);
/// Updates the user's entry of `roomId` with the time and the leader board; `CallBack` runs
/// when the write has finished, either way. Without a signed-in user it only calls back.
void SaveMyRoomData(quartet::GameState& game, const std::string& roomId,
                    const std::optional<std::string>& myColor,
                    const std::vector<PlayerInfo>& LeaderBoard, std::function<void()> CallBack);
/// Deletes the room and each seat's "info" and "playData"; the chat and the entries stay.
/// `deleted` runs once the room document's delete has been answered, either way.
void DeleteRoomData(quartet::GameState& game, const std::string& roomId,
                    std::function<void()> deleted = nullptr);
/// The room's player records of the colours of `ranking`, in that order.
std::vector<PlayerInfo> LeaderBoardOf(const quartet::GameState& game,
                                      const std::vector<std::string>& ranking);
/// The match ended on this device: records the leader board, drops the room from the user's
/// list and deletes it when this user did not finish first; `done` runs when all of that has
/// been answered.
void FinishOnlineMatch(quartet::GameState& game, std::function<void()> done = nullptr);
/// The players of the current room but this user, seat by seat: the friends of a rematch.
std::deque<PlayerInfo> RematchFriends(const quartet::GameState& game);
/// The restored room is already over: records its leader board, then drops and deletes it.
void CloseFinishedRoom(quartet::GameState& game);

}  // namespace game::online
