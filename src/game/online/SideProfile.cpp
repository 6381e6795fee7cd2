/*
 * Fills a side's panel from the current room's record for the colour held in the object's tag, and
 * shows incoming chat in the panel's bubble. SetProfilePicture sets the name at once, then takes
 * the photo from the signed-in user's data or from a waiting sequence that ends in ShowPhoto.
 * photoId_ ties the two together: it holds the id last waited for, so a repeated call for that id
 * starts no second wait.
 */
#include "game/online/SideProfile.hpp"

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/ProfileController.hpp"
#include "game/online/ChatController.hpp"
#include "game/online/Friends.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

using game::online::PlayerInfo;

SideProfile* SideProfile::Of(const DiceController& dice) {
    return dice.object().GetComponent<SideProfile>();
}

// The component is dereferenced unchecked, so this object must also carry a DiceController.
DiceController& SideProfile::Dice() const {
    return *object().GetComponent<DiceController>();
}

void SideProfile::SetProfilePicture() {
    ProfileController* profileController = Dice().profileController.get();
    if (!profileController) return;
    const std::string& color = object().tag();
    const auto& infos = game().currentRoomData.playerInfos;
    if (!infos || !infos->contains(color)) return;
    const PlayerInfo& info = infos->at(color);
    const std::string name = info.Name.value_or("");
    profileController->SetName(name.empty() ? Tr("Searching...") : name);
    const std::string id = info.FacebookId.value_or("");
    // A record without a social id still gets its name shown; only the picture is left as it was.
    if (id.empty()) return;
    if (id == game().authentication.FacebookId) {
        engine::Log("Setting my photo");
        return profileController->SetPicture(game().userData.photo);
    }
    if (id == photoId_) return;
    photoId_ = id;
    engine::Log("Waiting for the photo of " + id);
    // Until the cache has the picture (it retries failed downloads), the avatar stays.
    engine::Ref<SideProfile> self = this;
    // The wait can outlast this panel or the seat's current player, so the picture is shown only
    // if the panel still exists and photoId_ is still the id asked for.
    StartSequence(game::online::AwaitPhoto(runtime(), id, [self, id](auto picture) {
        if (self && self->photoId_ == id) self->ShowPhoto(std::move(picture));
    }));
}

void SideProfile::ShowPhoto(game::online::PhotoCache::Picture picture) {
    if (ProfileController* profileController = Dice().profileController.get())
        profileController->SetPicture(std::move(picture));
}

void SideProfile::HandleChat(const game::online::ChatData& chat) {
    ProfileController* profileController = Dice().profileController.get();
    engine::Object* bubble =
        profileController ? profileController->object().Find("chatBubble") : nullptr;
    if (!bubble || bubble->childCount() == 0) return;
    const std::string message = chat.Message.value_or("");
    // A missing message counts as blank, and so does one made only of spaces, tabs and line
    // breaks.
    const bool blank = message.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank || !ChatController::ChatOn(runtime().settings())) return;
    if (auto* text = bubble->GetChild(0).GetComponent<engine::Text>()) text->text = message;
    bubble->SetActive(true);
    // Each message hides the bubble three seconds after it came, whatever came since.
    engine::Ref<engine::Object> shown = bubble;
    StartSequence(GameController::DelayCall(
        [shown] {
            if (shown) shown->SetActive(false);
        },
        3.f));
}

}  // namespace quartet
