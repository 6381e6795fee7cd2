/*
 * Each frame it looks up the local die on turn and shows the hint beside it while that die can be
 * played. The first throw seen is stored, and the component then disables itself, as it does at
 * once when the key is already set.
 */
#include "game/home/FirstThrowHint.hpp"

#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/home/MoveHint.hpp"

namespace quartet {

void FirstThrowHint::Update() {
    if (!hint || !gameController) return;
    if (runtime().settings().GetInt(KEY) == 1) {
        Finish();
        return;
    }
    // Only a player of this device taps a die; the computer's throws teach nothing.
    DiceController* dice = LocalDieOnTurn(*gameController);
    if (dice && dice->GetOutcome() > 0) {
        runtime().settings().SetInt(KEY, 1);
        Finish();
        return;
    }
    const bool show = dice && dice->CanPlay();
    // Placed before it is switched on, so it does not appear at its old spot.
    if (show) PlaceBesideDie(*hint, *dice);
    if (hint->activeSelf() != show) hint->SetActive(show);
}

void FirstThrowHint::Finish() {
    hint->SetActive(false);
    SetEnabled(false);
}

}  // namespace quartet
