#pragma once
// Push messages for the whole life of a world, not only while the sign-in scene listens:
// the room a message names is kept under "playRoom" (its card opens as soon as the home
// screen builds it), and an invitation is shown on the desktop while the window is not
// focused.
#include "game/GameState.hpp"
#include "services/Types.hpp"

namespace engine {
class Runtime;
class SettingsStore;
}  // namespace engine

namespace game::online {

/// The settings key of the room the last push message named, until its card opens it.
inline constexpr const char* kPlayRoom = "playRoom";

/// Stores the last data value of `message` under "playRoom"; nothing for a message without
/// data.
void StorePlayRoom(engine::SettingsStore& settings, const services::PushMessage& message);
/// The world's handler of every push message: stores "playRoom" and, with the window not
/// focused, shows the message through the world's local notifications.
void OnPushMessage(engine::Runtime& runtime, const services::PushMessage& message);
/// Hands the world its services (GameState::UseServices) with OnPushMessage as the handler
/// of its push messages.
void UseServices(quartet::GameState& game, quartet::WorldServices given);

}  // namespace game::online
