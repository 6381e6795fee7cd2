#pragma once
// What the animation parameters of an object do to its drawing: a rolling die ("fired")
// tumbles through its faces, a side on turn ("turn") glows. Drawing reads them only.
#include <optional>
#include <string>

#include "engine/Math.hpp"
#include "engine/Media.hpp"

namespace engine::sdl {

struct AnimatedLook {
    Affine2 motion;                     // applied inside the object's own transform
    std::optional<std::string> sprite;  // replaces the image's sprite
    float glow = 0;                     // opacity of the highlight around the rect
};

/// The look of an object with `animator` (or none) at `seconds`.
AnimatedLook LookOf(const Animator* animator, double seconds);

}  // namespace engine::sdl
