#pragma once
// The window that adds or removes a side during a local match.
#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "game/board/BoardBehaviour.hpp"

namespace quartet {

class DiceController;

class PlayerAddHandler : public BoardBehaviour<PlayerAddHandler> {
  public:
    engine::Color green = engine::Color::FromBytes(46, 204, 113);
    engine::Color red = engine::Color::FromBytes(231, 76, 60);
    engine::Color greenish = engine::Color::FromBytes(212, 245, 226);
    engine::Color redish = engine::Color::FromBytes(250, 219, 216);
    std::string redPiece = "pawn", bluePiece = "pawn", yellowPiece = "pawn", greenPiece = "pawn";
    engine::Ref<DiceController> redDice, blueDice, yellowDice, greenDice;
    /// Template of one row.
    engine::Ref<engine::Object> button;

    /// Shows the window with one row per colour.
    void Open();
    /// The piece sprite of a colour; empty for other text.
    std::string GetSprite(const std::string& color) const;
    /// Hides the window and the popup layer.
    void Cancel();
    /// Adds (`add`) or removes a side, played by a person on this device.
    void OnAddOrRemove(const std::string& color, bool add);

  private:
    DiceController* Dice(const std::string& color) const;
};

}  // namespace quartet
