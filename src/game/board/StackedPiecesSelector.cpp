/*
 * Turns the two-button selector towards a colour and shows it, keeping it in the board state so
 * that Deactivate can hide it later.
 */
#include "game/board/StackedPiecesSelector.hpp"

#include "game/board/Rotator.hpp"

namespace quartet {

void StackedPiecesSelector::Activate(const std::string& color) {
    board().stackedPiecesSelector.instance = &object();
    const std::optional<int> known = Rotator::AngleOf(color);
    const float angle = known ? float(*known) : currentRotation;
    // Rotate adds to the present angle, so only the difference is applied: from 90 to 180 turns by
    // 90.
    object().Rotate(angle - currentRotation);
    currentRotation = angle;
    object().SetActive(true);
}

void StackedPiecesSelector::Deactivate(BoardState& game) {
    engine::Ref<engine::Object>& instance = game.stackedPiecesSelector.instance;
    if (!instance) return;
    instance->SetActive(false);
    instance = nullptr;
}

}  // namespace quartet
