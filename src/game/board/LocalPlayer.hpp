#pragma once
// Plays the sides driven by persons on this device as a person would: taps the die a second
// after it may be thrown and, when a choice is left to the person, taps the cell of the piece
// the computer player's rules prefer (or the selector's button for it).
#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "game/board/BoardBehaviour.hpp"

namespace quartet {

class GameController;
class SquareController;

class LocalPlayer : public BoardBehaviour<LocalPlayer> {
  public:
    engine::Ref<GameController> gc;
    /// Seconds a person waits before tapping.
    double thinkSeconds = 1.0;

    void Update() override;

  private:
    /// The stacked-pieces selector shown on `cell`'s trap, if any.
    engine::Object* OfferedOn(const SquareController& cell);
    double readySince_ = -1;
    double holdingSince_ = -1;
};

}  // namespace quartet
