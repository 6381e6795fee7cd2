#pragma once
// The rooms of online matches: creating one for a friends or random match, joining a waiting
// random room, reading a room back with its seats, and keeping the user's room list live.
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "game/online/records/PlayerInfo.hpp"
#include "game/online/records/RoomData.hpp"
#include "services/Types.hpp"

namespace quartet {
class GameState;
}

namespace game::online {

/// The outcome of CreateRoom and JoinRoom: called once with the room ready in
/// `currentRoomData` (true), or when it could not be made or joined (false, logged).
using RoomReady = std::function<void(bool ready)>;

/// Creates a room of `numOfPlayers` with the user on "yellow" and the `friends` seated in turn
/// (open seats for the rest), then reads it back. Nothing is written when a friend has no
/// usable user id or no user record any more.
void CreateRoom(quartet::GameState& game, int numOfPlayers,
                std::optional<std::deque<PlayerInfo>> friends, RoomReady CallBack);
/// Takes the next seat of a waiting random room of `numOfPlayers` (one conditional commit;
/// a lost race tries again), or creates a room when none can be joined.
void JoinRoom(quartet::GameState& game, int numOfPlayers, RoomReady CallBack);
/// The first of the user's random rooms that still waits for players (never a friends room
/// nor an invitation), else the empty record.
RoomData GetWaitingRoom(const quartet::GameState& game);
/// Whether the user's room list holds the room `roomId`.
bool HasRoom(const quartet::GameState& game, const std::string& roomId);
/// Reads the room and the seats' "info" and "playData" (every seat, or with `needPlayData`
/// this user's and its opponents'); the empty record when the room is gone or incomplete.
void GetRoomData(quartet::GameState& game, const std::string& roomId, bool needPlayData,
                 std::function<void(RoomData)> CallBack);
/// Keeps `myPlayRooms` filled from a live listener on the entries at `where`; `CallBack` runs
/// when a snapshot's rooms are all accounted for.
void GetMyPlayRooms(quartet::GameState& game, const std::string& where,
                    std::function<void()> CallBack);
/// Listens to the room document at `where`; each change gives the room's mapped fields (the
/// empty record once it is gone). The caller owns and stops the registration.
services::ListenerRegistration ListenForRoomUpdates(quartet::GameState& game,
                                                    const std::string& where,
                                                    std::function<void(RoomData)> CallBack);
/// Stops the listeners of the user's room list.
void DestroyRoomListeners(quartet::GameState& game);

}  // namespace game::online
