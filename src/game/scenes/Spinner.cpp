/*
 * Scales the turn by frame time, so speed does not depend on frame rate.
 */
#include "game/scenes/Spinner.hpp"

#include "engine/Object.hpp"
#include "engine/Runtime.hpp"

namespace quartet::ui {

void Spinner::Update() {
    object().Rotate(degreesPerSecond * float(runtime().time().deltaTime));
}

}  // namespace quartet::ui
