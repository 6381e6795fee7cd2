#pragma once
// The letterbox that fits the 1080 x 1920 canvas into a window, and the maps between
// canvas units (origin at the centre, y up) and window pixels (origin top-left, y down).
#include "engine/Math.hpp"

namespace engine::sdl {

/// Pixel rectangle of the window that shows the canvas.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class CanvasMapping {
  public:
    static constexpr float kCanvasWidth = 1080;
    static constexpr float kCanvasHeight = 1920;

    CanvasMapping() = default;
    CanvasMapping(int windowWidth, int windowHeight);

    /// Window pixels per canvas unit.
    float scale() const { return scale_; }
    /// Where the canvas lies in the window; the rest is letterbox.
    PixelRect viewport() const { return viewport_; }
    /// Canvas point to window pixel.
    Vec2 ToWindow(Vec2 canvas) const;
    /// Window pixel to canvas point.
    Vec2 ToCanvas(Vec2 window) const;
    /// The canvas-to-window map as an affine transform.
    Affine2 CanvasToWindow() const;
    /// Whether a window pixel lies on the canvas (not on the letterbox).
    bool OnCanvas(Vec2 window) const;

  private:
    float scale_ = 0.5f;
    PixelRect viewport_{0, 0, 540, 960};
};

}  // namespace engine::sdl
