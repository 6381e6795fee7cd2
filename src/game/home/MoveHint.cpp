/*
 * Shows a hint next to the die while a local player has thrown and has a piece to choose. Each
 * frame the update looks up the die on turn, which counts as local only while its button is active
 * and can be tapped. It then checks the throw, moves the hint and switches its visibility.
 */
#include "game/home/MoveHint.hpp"

#include "engine/Widgets.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"

namespace quartet {

DiceController* LocalDieOnTurn(GameController& gameController) {
    DiceController* dice = gameController.GetDice(gameController.board().diceController.turn);
    const auto* button = dice ? dice->object().GetComponent<engine::Button>() : nullptr;
    return button && button->interactable && dice->object().activeInHierarchy() ? dice : nullptr;
}

void PlaceBesideDie(engine::Object& hint, const DiceController& dice) {
    const engine::Vec2 die = dice.object().position();
    // Pulled towards the middle on both axes: a die at (300, 500) puts the hint at (180, 310), one
    // at (300, -500) at (180, -310).
    hint.SetLocalPosition({die.x * 0.6f, die.y > 0 ? die.y - 190 : die.y + 190, 0});
}

void MoveHint::Update() {
    if (!hint || !gameController) return;
    DiceController* dice = LocalDieOnTurn(*gameController);
    const bool show = dice && dice->GetOutcome() > 0 && dice->ChildHasPlayed() &&
                      dice->PiecesCanMove();
    if (show) PlaceBesideDie(*hint, *dice);
    // Written only on a change, as this runs every frame.
    if (hint->activeSelf() != show) hint->SetActive(show);
}

}  // namespace quartet
