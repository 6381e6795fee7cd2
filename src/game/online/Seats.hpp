#pragma once
// Who sits where in a room: the seats of a room size, the k-th joiner's seat and the
// records written into the seats' "info" documents.
#include <optional>
#include <string>
#include <vector>

#include "game/online/records/PlayerInfo.hpp"

namespace quartet {
class GameState;
}

namespace game::online {

/// The colour a room's creator always takes.
inline constexpr const char* kCreatorColour = "yellow";

/// The opponent seats of the creator in a room of `numOfPlayers`: red, then green, then blue.
std::vector<std::string> OpponentSeats(int numOfPlayers);
/// The seat of the joiner that finds the room with `userCount` players; none when full.
std::optional<std::string> JoinerSeat(int numOfPlayers, int userCount);
/// The signed-in user's record for `colour`; none when nobody is signed in.
std::optional<PlayerInfo> OwnSeatRecord(const quartet::GameState& game, const std::string& colour);
/// An invited friend's record for `colour`.
PlayerInfo FriendSeatRecord(const PlayerInfo& friendInfo, const std::string& colour);
/// The record of a seat nobody has taken.
PlayerInfo OpenSeatRecord(const std::string& colour);
/// True for a seat nobody has taken ("Uid" is "").
bool IsOpenSeat(const PlayerInfo& seat);
/// The first word of `name`, split at the space character.
std::string FirstWord(const std::string& name);

}  // namespace game::online
