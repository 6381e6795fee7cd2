#pragma once
// A painted picture as an SDL surface, for textures and the window's icon.
#include "engine/paint/PixelCanvas.hpp"
#include "engine/sdl/SdlContext.hpp"

namespace engine::sdl {

/// An RGBA32 surface of `canvas` (none when SDL cannot make one).
SurfacePtr SurfaceOf(const paint::PixelCanvas& canvas);

}  // namespace engine::sdl
