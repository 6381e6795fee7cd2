#include "game/online/PushedRooms.hpp"

#include "engine/Runtime.hpp"
#include "game/AppNotificationManager.hpp"
#include "game/GameState.hpp"
#include "game/online/RoomTurns.hpp"

#include <optional>
#include <string>

namespace game::online {
namespace {

// The room a message names: the value of its data, the last one when there are several.
std::optional<std::string> PushedRoom(const services::PushMessage& message) {
    if (message.data.empty()) return std::nullopt;
    return message.data.rbegin()->second;
}

}  // namespace

void StorePlayRoom(engine::SettingsStore& settings, const services::PushMessage& message) {
    if (const auto room = PushedRoom(message)) settings.SetString(kPlayRoom, *room);
}

void UseServices(quartet::GameState& game, quartet::WorldServices given) {
    game.UseServices(std::move(given), OnPushMessage);
}

void OnPushMessage(engine::Runtime& runtime, const services::PushMessage& message) {
    StorePlayRoom(runtime.settings(), message);
    const auto& services = quartet::GameState::Of(runtime).services;
    if (!services.notifications || !(message.title || message.body)) return;
    quartet::AppNotificationManager::NotifyNow(runtime, *services.notifications,
                                               message.title.value_or(""),
                                               message.body.value_or(""));
    // Told on the desktop; a focused window tells of it once the home screen lists it.
    const auto room = PushedRoom(message);
    if (services.noticeRecord && !runtime.screen().focused && room)
        services.noticeRecord->InvitationTold(*room);
}

}  // namespace game::online
