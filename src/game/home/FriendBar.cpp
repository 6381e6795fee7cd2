#include "game/home/FriendBar.hpp"

#include <memory>

#include "engine/Graphics.hpp"
#include "engine/Widgets.hpp"
#include "game/online/Friends.hpp"

namespace quartet {

// A fourth friend is refused: a match has at most three opponents.
constexpr std::size_t kMostFriends = 3;

void FriendBar::SetData(const game::online::FoundUser& user) {
    const auto& info = user.info;
    playerInfo = info;
    if (nameText) nameText->text = info.Name.value_or("");
    if (handleText) handleText->text = user.handle ? "@" + *user.handle : "";
    const std::string id = info.FacebookId.value_or("");
    const auto& photos = game().onlineController.playerPhotos;
    if (auto it = photos.find(id); it != photos.end()) {
        if (it->second && !it->second->empty() && image)
            image->picture = std::make_shared<const std::string>(*it->second);
        return;
    }
    SetPhoto(id);
}

void FriendBar::SetPhoto(const std::string& FacebookId) {
    if (FacebookId.empty()) return;
    game().onlineController.playerPhotos[FacebookId] = std::nullopt;
    engine::Ref<FriendBar> self = this;
    // The arrived picture is shown here and kept for the cards that wait on it.
    StartSequence(game::online::GetPhoto(game(), FacebookId, [self, FacebookId](std::string bytes) {
        if (!self) return;
        self->game().onlineController.playerPhotos[FacebookId] = bytes;
        if (!bytes.empty() && self->image)
            self->image->picture = std::make_shared<const std::string>(std::move(bytes));
    }));
}

void FriendBar::Update() {
    if (!toggle) return;
    auto& checked = game().friendsSelectDialog.checkedUsers;
    const bool on = toggle->isOn();
    const std::string id = playerInfo.FacebookId.value_or("");
    if (wasOn && !on) checked.Erase(id);
    if (!wasOn && on) {
        if (checked.size() >= kMostFriends) {
            toggle->SetIsOn(false);
            return;
        }
        checked[id] = playerInfo;
    }
    wasOn = on;
}

}  // namespace quartet
