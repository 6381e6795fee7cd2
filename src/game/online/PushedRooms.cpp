/*
 * Turns a push message into a local notice, and a chosen notice into the room to open. UseServices
 * hands both handlers to the game state. OnPushMessage packs the room id into the notice's action
 * text, and OnNoticeChosen takes it out again, keeps it in the settings and leaves a running
 * match.
 */
#include "game/online/PushedRooms.hpp"

#include <optional>
#include <string>

#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Runtime.hpp"
#include "game/AppNotificationManager.hpp"
#include "game/GameState.hpp"
#include "game/board/GameController.hpp"
#include "game/online/RoomTurns.hpp"

namespace game::online {
namespace {

constexpr std::string_view kOpenRoom = "open-room:";

// The room a message names: the value of its data, the last one when there are several.
std::optional<std::string> PushedRoom(const services::PushMessage& message) {
    // rbegin may not be dereferenced on an empty container.
    if (message.data.empty()) return std::nullopt;
    return message.data.rbegin()->second;
}

// The match under way in the world's scene, if any.
quartet::GameController* MatchUnderWay(engine::Runtime& runtime) {
    for (engine::Object* root : runtime.Roots())
        if (auto* match = root->GetComponentInChildren<quartet::GameController>()) return match;
    return nullptr;
}

}  // namespace

std::string OpenRoomAction(const std::string& roomId) {
    return std::string(kOpenRoom) + roomId;
}

void UseServices(quartet::GameState& game, quartet::WorldServices given) {
    game.UseServices(std::move(given), OnPushMessage, OnNoticeChosen);
}

void OnPushMessage(engine::Runtime& runtime, const services::PushMessage& message) {
    const auto& services = quartet::GameState::Of(runtime).services;
    // A title or a body alone is enough for a notice; with neither, the room is not recorded as
    // told of either.
    if (!services.notifications || !(message.title || message.body)) return;
    const auto room = PushedRoom(message);
    quartet::AppNotificationManager::SendNow(*services.notifications, message.title.value_or(""),
                                             message.body.value_or(""),
                                             room ? OpenRoomAction(*room) : "");
    if (services.noticeRecord && room) services.noticeRecord->InvitationTold(*room);
}

void OnNoticeChosen(engine::Runtime& runtime, const std::string& action) {
    if (!action.starts_with(kOpenRoom)) {
        engine::LogError("A notice with an unknown action was chosen: " + action);
        return;
    }
    // "open-room:abc" gives "abc", the exact reverse of OpenRoomAction.
    const std::string roomId = action.substr(kOpenRoom.size());
    engine::Log("The notice of room " + roomId + " was chosen");
    // Stored before the match is left, so that the id is already in place for the screen that
    // follows.
    runtime.settings().SetString(kPlayRoom, roomId);
    if (quartet::GameController* match = MatchUnderWay(runtime)) match->Return();
}

}  // namespace game::online
