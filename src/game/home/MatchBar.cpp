#include "game/home/MatchBar.hpp"

#include "engine/Runtime.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"

namespace quartet {

void MatchBar::Awake() {
    if (addSideButton) addSideButton->SetActive(GameSetting::mode == GameSetting::LOCAL);
}

void MatchBar::Update() {
    const auto& input = runtime().input();
    if (!input.GetKeyDown(engine::Key::Escape) && !input.GetKeyDown(engine::Key::Back)) return;
    if (settingsWindow && settingsWindow->activeInHierarchy()) {
        OnSetting();
        return;
    }
    OnHome();
}

void MatchBar::OnHome() {
    if (gameController) gameController->Return();
}

void MatchBar::OnAddSide() {
    if (gameController) gameController->AddPlayer();
}

void MatchBar::OnSetting() {
    if (!settingsWindow) return;
    engine::Object* backdrop = settingsWindow->parent();
    const bool open = !(backdrop && backdrop->activeInHierarchy());
    StartSequence(GameController::PopWindow(settingsWindow, open));
}

}  // namespace quartet
