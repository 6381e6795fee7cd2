#pragma once
// The match settings a room is opened with, shared by the home screen, the match cards and
// the headless drivers, so that each opens a room exactly as the others do.
#include <functional>
#include <string>

#include "rules/GameData.hpp"
#include "game/online/records/RoomData.hpp"

namespace quartet {

class GameState;

/// Starts opening a room of the user's list as its tapped card does: the user's seat becomes
/// this device's colour, an invitation is accepted and the room is read back with its play
/// data; `read` gets it (the empty record when it is gone) and the mode it is played in.
void ReadRoomToPlay(GameState& game, const game::online::RoomData& listed,
                    std::function<void(game::online::RoomData room, int mode)> read);
/// Fills the match settings and the first turn to play `room` (read back with its seats) on
/// this user's seat: its snapshot is resumed; a room nobody has played in yet, or one this
/// device has just made or joined (`newGame`), is a new match of its seats in `mode`.
void SetRoomParams(GameState& game, game::online::RoomData room, int mode, bool newGame);
/// Fills the match settings from a snapshot being resumed.
void SetPredefParams(GameState& game, const GameData& gameData);

}  // namespace quartet
