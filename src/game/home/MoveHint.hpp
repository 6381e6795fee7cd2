#pragma once
// "Tap a glowing piece" beside the die of a player of this device who holds a throw and must
// choose the piece it moves; hidden once the piece walks.
#include "engine/Component.hpp"
#include "engine/Ref.hpp"

namespace engine {
class Object;
}

namespace quartet {

class DiceController;
class GameController;

class MoveHint : public engine::Behaviour<MoveHint> {
  public:
    /// The match whose pieces the hint asks for.
    engine::Ref<GameController> gameController;
    /// The hint itself; hidden while no choice waits.
    engine::Ref<engine::Object> hint;

    void Update() override;
};

/// The die on turn when a player of this device throws it (not the computer's or a remote
/// player's), else none.
DiceController* LocalDieOnTurn(GameController& gameController);
/// Puts `hint` beside `dice`, on the board's side of it.
void PlaceBesideDie(engine::Object& hint, const DiceController& dice);

}  // namespace quartet
