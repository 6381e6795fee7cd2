#include "game/online/PushedRooms.hpp"

#include "engine/Runtime.hpp"
#include "game/AppNotificationManager.hpp"
#include "game/GameState.hpp"

namespace game::online {

void StorePlayRoom(engine::SettingsStore& settings, const services::PushMessage& message) {
    if (!message.data.empty()) settings.SetString(kPlayRoom, message.data.rbegin()->second);
}

void OnPushMessage(engine::Runtime& runtime, const services::PushMessage& message) {
    StorePlayRoom(runtime.settings(), message);
    const auto& notifications = quartet::GameState::Of(runtime).services.notifications;
    if (notifications && (message.title || message.body))
        quartet::AppNotificationManager::NotifyNow(
            runtime, *notifications, message.title.value_or(""), message.body.value_or(""));
}

}  // namespace game::online
