#include "game/home/FriendBar.hpp"

#include <memory>

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"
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
    SetPhoto(info.FacebookId.value_or(""));
}

void FriendBar::SetPhoto(const std::string& FacebookId) {
    // The download belongs to the cache: a row closed meanwhile leaves it to the others.
    engine::Ref<FriendBar> self = this;
    StartSequence(game::online::AwaitPhoto(runtime(), FacebookId, [self](auto picture) {
        if (self && self->image) self->image->picture = std::move(picture);
    }));
}

void FriendBar::Update() {
    if (!toggle) return;
    auto& checked = game().friendsSelectDialog.checkedUsers;
    const bool on = toggle->isOn();
    const std::string id = playerInfo.FacebookId.value_or("");
    if (wasOn && !on) checked.Erase(id);
    if (!wasOn && on) {
        // wasOn stays false on this path, so the tick taken back here is not seen as a change in
        // the next frame.
        if (checked.size() >= kMostFriends) {
            toggle->SetIsOn(false);
            return;
        }
        checked[id] = playerInfo;
    }
    wasOn = on;
}

}  // namespace quartet
