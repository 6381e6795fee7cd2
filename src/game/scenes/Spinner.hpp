#pragma once
// Turns its object steadily while shown: a busy indicator.
#include "engine/Component.hpp"

namespace quartet::ui {

class Spinner : public engine::Behaviour<Spinner> {
  public:
    /// Clockwise when negative.
    float degreesPerSecond = -180;
    /// Turns by this frame's share.
    void Update() override;
};

}  // namespace quartet::ui
