/*
 * Sets an image's opacity from the running time on each update.
 */
#include "game/scenes/Pulse.hpp"

#include <cmath>
#include <numbers>

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "engine/Runtime.hpp"

namespace quartet::ui {

void Pulse::Update() {
    auto* image = object().GetComponent<engine::Image>();
    if (!image) return;
    if (fullAlpha_ < 0) fullAlpha_ = image->color.a;
    // With the defaults, time 0.3 gives floor(2.4) / 8 = 0.25 turns, a swing of 0.5 and 0.675 of
    // the full opacity.
    const double turns = std::floor(runtime().time().time / period * steps) / steps;
    const float swing = float(0.5 + 0.5 * std::cos(turns * 2 * std::numbers::pi));
    image->color.a = fullAlpha_ * (low + (1 - low) * swing);
}

}  // namespace quartet::ui
