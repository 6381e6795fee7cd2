#pragma once
// Makes its image breathe while shown: the opacity swings between `low` and full, so a
// signalling cell draws the eye without changing its size. The swing moves in a few steps,
// so the screen is redrawn a few times a second, not on every frame.
#include "engine/Component.hpp"

namespace quartet::ui {

class Pulse : public engine::Behaviour<Pulse> {
  public:
    /// Seconds of one swing, full to low and back.
    float period = 1.0f;
    /// The lowest opacity, as a share of the image's own.
    float low = 0.35f;
    /// Opacity changes per swing.
    int steps = 8;
    void Update() override;

  private:
    float fullAlpha_ = -1;  // the image's own opacity, taken on the first frame
};

}  // namespace quartet::ui
