#pragma once
// Base of the game's components: their world's game state at hand.
#include "engine/Component.hpp"
#include "game/GameState.hpp"

namespace quartet {

template <class Derived, class Base = engine::Component>
class GameBehaviour : public engine::Behaviour<Derived, Base> {
  public:
    /// The game state of this component's world.
    GameState& game() const { return GameState::Of(this->runtime()); }
    /// The match settings of this component's world.
    GameSetting& gameSetting() const { return game().gameSetting; }
};

}  // namespace quartet
