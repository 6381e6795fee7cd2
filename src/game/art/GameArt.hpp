#pragma once
// The game's look and sound as its front end takes them.
#include "engine/paint/Art.hpp"

namespace quartet::art {

/// The game's sprites, animator looks and sounds.
engine::paint::Art GameArt();

}  // namespace quartet::art
