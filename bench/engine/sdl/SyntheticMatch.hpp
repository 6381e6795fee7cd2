#pragma once
// A stand-in for a four-player match screen (board, 16 pawns, dice, side panels, texts),
// built from engine objects only; the frame bench moves its pawns between frames.
#include "engine/Runtime.hpp"

namespace bench {

/// Builds the screen into `runtime`'s current scene; returns the number of objects made.
int BuildSyntheticMatch(engine::Runtime& runtime);

}  // namespace bench
