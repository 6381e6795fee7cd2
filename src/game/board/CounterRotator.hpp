#pragma once
// Undoes the board's turn on one object (a cell), so its content stays upright.
#include "engine/Component.hpp"
#include "engine/Ref.hpp"

namespace quartet {

class Rotator;

class CounterRotator : public engine::Behaviour<CounterRotator> {
  public:
    engine::Ref<Rotator> rotator;
    bool hasRotated = false;

    /// Applies the counter-turn once, on the first frame the rotator has turned.
    void Update() override;
};

}  // namespace quartet
