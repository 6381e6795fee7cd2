/*
 * Shows the chat input according to the match and the settings, and writes its text into the chat
 * document of the player's own seat. Each send updates the same "Message" field, so a new message
 * takes the place of the last. Failures from either path end in one handler.
 */
#include "game/online/ChatController.hpp"

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/SettingsStore.hpp"
#include "game/online/Utils.hpp"
#include "game/online/records/OnlineController.hpp"

namespace quartet {

bool ChatController::ChatOn(const engine::SettingsStore& settings) {
    return settings.GetInt("roomChat") == 0;
}

void ChatController::Awake() {
    Activate();
}

void ChatController::Activate() {
    object().SetActive(gameSetting().IsOnline() && ChatOn(runtime().settings()));
}

void ChatController::SendMessage() {
    if (!input || input->text().empty()) return;
    const auto& room = game().currentRoomData;
    const std::string where = game::online::Utils::SeatPath(
        room.roomId.value_or(""), gameSetting().thisUserColor.value_or(""), "chatData");
    const auto& database = game().onlineController.database;
    // The reply may come after this object is gone, so the callbacks test this Ref before using
    // it.
    engine::Ref<ChatController> self = this;
    auto told = [self](const std::string& why) {
        // The reason goes to the log only; the player gets the general text.
        engine::LogError("chat message not sent: " + why);
        if (self) self->game().pendingToasts.push_back(Tr(kNotSent));
    };
    if (!database) return told("no database");
    database->Update(where, {{"Message", input->text()}}, [self, told](services::Status status) {
        if (status) return told(status->message);
        if (self && self->input) self->input->SetText("");
    });
}

}  // namespace quartet
