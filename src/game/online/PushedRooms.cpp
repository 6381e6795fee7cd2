#include "game/online/PushedRooms.hpp"

#include "engine/Runtime.hpp"
#include "game/AppNotificationManager.hpp"
#include "game/GameState.hpp"
#include "game/online/RoomTurns.hpp"

namespace game::online {

void StorePlayRoom(engine::SettingsStore& settings, const services::PushMessage& message) {
    if (!message.data.empty()) settings.SetString(kPlayRoom, message.data.rbegin()->second);
}

void OnPushMessage(engine::Runtime& runtime, const services::PushMessage& message) {
    StorePlayRoom(runtime.settings(), message);
    const auto& services = quartet::GameState::Of(runtime).services;
    if (!services.notifications || !(message.title || message.body)) return;
    quartet::AppNotificationManager::NotifyNow(runtime, *services.notifications,
                                               message.title.value_or(""),
                                               message.body.value_or(""));
    // Told on the desktop; a focused window tells of it once the home screen lists it.
    if (services.noticeRecord && !runtime.screen().focused && !message.data.empty())
        services.noticeRecord->InvitationTold(message.data.rbegin()->second);
}

}  // namespace game::online
