/*
 * Scales the canvas uniformly to the largest size that fits the window, centres it, and converts
 * points both ways from that one scale and viewport.
 */
#include "engine/sdl/CanvasMapping.hpp"

#include <algorithm>

namespace engine::sdl {

CanvasMapping::CanvasMapping(int windowWidth, int windowHeight) {
    // At least one pixel, so the scale stays positive and ToCanvas can divide by it.
    const float w = float(std::max(windowWidth, 1));
    const float h = float(std::max(windowHeight, 1));
    // A 1080 x 1080 window gives min(1, 0.5625), so the viewport is 607.5 wide with 236.25 left on
    // each side.
    scale_ = std::min(w / kCanvasWidth, h / kCanvasHeight);
    viewport_.w = kCanvasWidth * scale_;
    viewport_.h = kCanvasHeight * scale_;
    viewport_.x = (w - viewport_.w) / 2;
    viewport_.y = (h - viewport_.h) / 2;
}

Vec2 CanvasMapping::ToWindow(Vec2 canvas) const {
    return CanvasToWindow().Apply(canvas);
}

Vec2 CanvasMapping::ToCanvas(Vec2 window) const {
    return {(window.x - viewport_.x) / scale_ - kCanvasWidth / 2,
            kCanvasHeight / 2 - (window.y - viewport_.y) / scale_};
}

Affine2 CanvasMapping::CanvasToWindow() const {
    return {scale_, 0,       viewport_.x + kCanvasWidth / 2 * scale_,
            0,      -scale_, viewport_.y + kCanvasHeight / 2 * scale_};
}

bool CanvasMapping::OnCanvas(Vec2 window) const {
    return window.x >= viewport_.x && window.x < viewport_.x + viewport_.w &&
           window.y >= viewport_.y && window.y < viewport_.y + viewport_.h;
}

}  // namespace engine::sdl
