#pragma once
// A float RGBA picture that sprites are painted into at start-up, in memory (no SDL). Shapes are signed distance
// functions in design units (negative inside), so every edge is anti-aliased exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.hpp"

namespace engine::paint {

/// Straight-alpha colour with channels in 0..1.
struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};
/// Linear blend from `a` (t = 0) to `b` (t = 1).
Rgba Mix(Rgba a, Rgba b, float t);
/// Colour from 0..255 channels.
Rgba Hex(int rgb, float alpha = 1);
/// A 0..1 channel as a byte (clamped, rounded to nearest).
inline std::uint8_t ChannelByte(float v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

using Sdf = std::function<float(Vec2)>;
using Paint = std::function<Rgba(Vec2)>;

class PixelCanvas {
  public:
    /// A transparent picture of `pixelWidth` x `pixelHeight`; design units span `designWidth`
    /// across (y grows downwards, as in the picture).
    PixelCanvas(int pixelWidth, int pixelHeight, float designWidth = 100);

    int width() const { return width_; }
    int height() const { return height_; }
    float designHeight() const { return float(height_) / pixelsPerUnit_; }

    /// Paints `paint` where the shape is, with anti-aliased edges.
    void Fill(const Sdf& shape, const Paint& paint);
    void Fill(const Sdf& shape, Rgba colour);
    /// A soft shadow of the shape moved by `offset`, fading over `blur` units.
    void Shadow(const Sdf& shape, Rgba colour, float blur, Vec2 offset = {});
    /// Shading inside the shape along the edges facing away from `offset`.
    void InnerShadow(const Sdf& shape, Rgba colour, float blur, Vec2 offset);
    /// An outline of `width` units centred on the shape's edge.
    void Stroke(const Sdf& shape, float width, Rgba colour);

    /// Straight-alpha pixel (for tests and checks).
    Rgba At(int x, int y) const;
    /// Every pixel, straight alpha, row by row; fully transparent pixels take their painted
    /// neighbours' colour so that filtering does not darken edges.
    std::vector<Rgba> Bled() const;

  private:
    template <class F>
    void Blend(F&& layer);

    int width_, height_;
    float pixelsPerUnit_;
    std::vector<Rgba> pixels_;  // premultiplied
};

}  // namespace engine::paint
