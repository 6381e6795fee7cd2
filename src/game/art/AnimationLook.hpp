#pragma once
// What the animation parameters of an object do to its drawing: a rolling die ("fired")
// tumbles through its faces, a side on turn ("turn") glows. Drawing reads them only.
#include "engine/Media.hpp"
#include "engine/paint/Art.hpp"

namespace quartet::art {

using engine::paint::AnimatedLook;

/// The look of an object with `animator` (or none) at `seconds`.
AnimatedLook LookOf(const engine::Animator* animator, double seconds);

}  // namespace quartet::art
