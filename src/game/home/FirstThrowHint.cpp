#include "game/home/FirstThrowHint.hpp"

#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"

namespace quartet {

void FirstThrowHint::Update() {
    if (!hint || !gameController) return;
    if (runtime().settings().GetInt(KEY) == 1) {
        Finish();
        return;
    }
    DiceController* dice = gameController->GetDice(gameController->board().diceController.turn);
    const auto* button = dice ? dice->object().GetComponent<engine::Button>() : nullptr;
    // Only a player of this device taps a die; the computer's throws teach nothing.
    const bool playerHere = button && button->interactable && dice->object().activeInHierarchy();
    if (playerHere && dice->GetOutcome() > 0) {
        runtime().settings().SetInt(KEY, 1);
        Finish();
        return;
    }
    const bool show = playerHere && dice->CanPlay();
    if (show) {
        // Beside the die, on the board's side of it.
        const engine::Vec2 die = dice->object().position();
        hint->SetLocalPosition({die.x * 0.6f, die.y > 0 ? die.y - 190 : die.y + 190, 0});
    }
    if (hint->activeSelf() != show) hint->SetActive(show);
}

void FirstThrowHint::Finish() {
    hint->SetActive(false);
    SetEnabled(false);
}

}  // namespace quartet
