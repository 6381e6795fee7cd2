#include "game/home/ActiveGameCard.hpp"

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/board/GameSetting.hpp"
#include "game/home/HomeController.hpp"
#include "game/home/NeumorphText.hpp"

namespace quartet {

bool ActiveGameCard::IsOnline() const {
    return gameData.md == GameSetting::FRIENDS || gameData.md == GameSetting::RANDOM;
}

void ActiveGameCard::SetData(const GameData& data) {
    gameData = data;
    SetContent();
}

void ActiveGameCard::SetContent() {
    // Online cards come with the room list; a local snapshot is all a card shows here.
    if (!IsOnline()) {
        if (turnSignal) turnSignal->color = GO_GREEN;
        if (turnText) turnText->SetText("Continue");
        if (modeText && gameData.md >= 0 && gameData.md < int(GameSetting::modeNames.size()))
            modeText->text = GameSetting::modeNames[std::size_t(gameData.md)];
    }
    if (clickRegistered_) return;
    if (auto* button = object().GetComponent<engine::Button>()) {
        button->onClick.AddListener([this] { OnClick(); });
        clickRegistered_ = true;
    }
}

void ActiveGameCard::OnClick() {
    engine::Log("OnCLiCk!");
    if (auto* button = object().GetComponent<engine::Button>()) button->interactable = false;
    if (IsOnline()) return;
    GameSetting::currentGameData = gameData;
    engine::Object* canvas = runtime().Find("Canvas");
    auto* home = canvas ? canvas->GetComponent<HomeController>() : nullptr;
    if (!home) {
        engine::LogError("ActiveGameCard: no HomeController on Canvas");
        return;
    }
    home->Play(false);
}

}  // namespace quartet
