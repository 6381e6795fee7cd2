#pragma once
// The two-button choice between the top piece and a trapped piece of the same colour below
// it on a star cell.
#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "game/board/BoardBehaviour.hpp"

namespace quartet {

class StackedPiecesSelector : public BoardBehaviour<StackedPiecesSelector> {
  public:
    float currentRotation = 0;

    /// Turns the selector to face the player of `color` and shows it.
    void Activate(const std::string& color);
    /// Hides the selector that is shown, if any.
    static void Deactivate(BoardState& game);
};

}  // namespace quartet
