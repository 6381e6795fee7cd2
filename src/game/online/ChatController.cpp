#include "game/online/ChatController.hpp"

#include "engine/Runtime.hpp"
#include "engine/SettingsStore.hpp"
#include "game/online/Utils.hpp"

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
    engine::Ref<engine::InputField> field = input;
    game().onlineController.UpdateData(where, {{"Message", input->text()}}, [field] {
        if (field) field->SetText("");
    });
}

}  // namespace quartet
