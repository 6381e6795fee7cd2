#pragma once
// Base of the board's components: their world's board state at hand.
#include "engine/Component.hpp"
#include "game/board/BoardState.hpp"

namespace quartet {

template <class Derived, class Base = engine::Component>
class BoardBehaviour : public engine::Behaviour<Derived, Base> {
  public:
    /// The board state of this component's world (found once: it outlives the component).
    BoardState& board() const {
        if (!board_) board_ = &BoardState::Of(this->runtime());
        return *board_;
    }
    /// The match settings of this component's world.
    GameSetting& gameSetting() const { return board().gameSetting; }

  private:
    mutable BoardState* board_ = nullptr;
};

}  // namespace quartet
