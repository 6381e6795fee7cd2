#pragma once
// Push messages for the whole life of a world, not only while the sign-in scene listens: a
// message is told of through the world's local notifications, and choosing the notice of
// one that names a room opens that room's match (its card shows it meanwhile). Nothing
// opens without the player's choice.
#include <string>

#include "game/GameState.hpp"
#include "services/Types.hpp"

namespace engine {
class Runtime;
}  // namespace engine

namespace game::online {

/// The settings key of the room the player chose from a notice, until its card opens it.
inline constexpr const char* kPlayRoom = "playRoom";

/// The action of a notice that opens the match of `roomId`.
std::string OpenRoomAction(const std::string& roomId);
/// The world's handler of every push message: shows its title and body now through the
/// world's local notifications, with the room it names (its last data value) as the
/// notice's action.
void OnPushMessage(engine::Runtime& runtime, const services::PushMessage& message);
/// The player chose a notice: the room of an open-room action is kept under "playRoom" and
/// a match under way is left as its home button leaves it; the home screen opens the room.
void OnNoticeChosen(engine::Runtime& runtime, const std::string& action);
/// Hands the world its services (GameState::UseServices) with OnPushMessage and
/// OnNoticeChosen as the handlers of its push messages and notices.
void UseServices(quartet::GameState& game, quartet::WorldServices given);

}  // namespace game::online
