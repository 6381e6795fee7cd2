/*
 * Paints by brute force: a painting call wraps its shape and colour in a layer function, and Blend
 * evaluates that at every pixel centre and composites the result over what is already there. Later
 * calls therefore land on top of earlier ones, and a small shape costs as much as a large one. The
 * stored pixels are premultiplied, while layers and the reading methods At and Bled use straight
 * alpha.
 */
#include "engine/paint/PixelCanvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/paint/Shapes.hpp"

namespace engine::paint {
namespace {

// An edge through the pixel's centre (distance 0) gives 0.5; half a pixel inside gives 1, half a
// pixel outside gives 0.
float Coverage(float pixelDistance) {
    return std::clamp(0.5f - pixelDistance, 0.f, 1.f);
}

// The two edges must differ, since their difference is the divisor; the shadows therefore need a
// blur above 0.
float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

}  // namespace

Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Rgba Hex(int rgb, float alpha) {
    return {float((rgb >> 16) & 255) / 255.f, float((rgb >> 8) & 255) / 255.f,
            float(rgb & 255) / 255.f, alpha};
}

// The scale comes from the width alone: 128 x 64 pixels over 100 units gives 1.28 pixels per unit
// and a design height of 50.
PixelCanvas::PixelCanvas(int pixelWidth, int pixelHeight, float designWidth)
    : width_(pixelWidth),
      height_(pixelHeight),
      pixelsPerUnit_(float(pixelWidth) / designWidth),
      pixels_(std::size_t(pixelWidth * pixelHeight), Rgba{0, 0, 0, 0}) {}

// `layer(point)` gives the straight colour whose alpha already holds the coverage.
template <class F>
void PixelCanvas::Blend(F&& layer) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Vec2 p{(float(x) + 0.5f) / pixelsPerUnit_, (float(y) + 0.5f) / pixelsPerUnit_};
            const Rgba s = layer(p);
            if (s.a <= 0) continue;
            Rgba& d = pixels_[std::size_t(y * width_ + x)];
            // Half-transparent white over opaque black keeps 0.5 of the black, giving 0.5 grey
            // with alpha 1.
            const float keep = 1 - s.a;
            d = {s.r * s.a + d.r * keep, s.g * s.a + d.g * keep, s.b * s.a + d.b * keep,
                 s.a + d.a * keep};
        }
}

void PixelCanvas::Fill(const Sdf& shape, const Paint& paint) {
    Blend([&](Vec2 p) {
        // Scaling the distance to pixels keeps the soft edge one pixel wide at any resolution.
        const float c = Coverage(shape(p) * pixelsPerUnit_);
        if (c <= 0) return Rgba{0, 0, 0, 0};
        Rgba colour = paint(p);
        colour.a *= c;
        return colour;
    });
}

void PixelCanvas::Fill(const Sdf& shape, Rgba colour) {
    Fill(shape, [colour](Vec2) { return colour; });
}

void PixelCanvas::Shadow(const Sdf& shape, Rgba colour, float blur, Vec2 offset) {
    Blend([&](Vec2 p) {
        Rgba c = colour;
        // Half strength falls on the moved edge; with blur 4 the shadow is full 4 units inside it
        // and gone 4 units outside.
        c.a *= 1 - Smooth(-blur, blur, shape(p - offset));
        return c;
    });
}

void PixelCanvas::InnerShadow(const Sdf& shape, Rgba colour, float blur, Vec2 offset) {
    Blend([&](Vec2 p) {
        Rgba c = colour;
        // Coverage clips to the unmoved shape, while the second factor grows towards the outside
        // of the moved one.
        c.a *= Coverage(shape(p) * pixelsPerUnit_) * Smooth(-blur, blur, shape(p - offset));
        return c;
    });
}

void PixelCanvas::Stroke(const Sdf& shape, float width, Rgba colour) {
    Fill(shapes::Outline(shape, width), colour);
}

Rgba PixelCanvas::At(int x, int y) const {
    const Rgba p = pixels_[std::size_t(y * width_ + x)];
    if (p.a <= 0) return {0, 0, 0, 0};
    return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

std::vector<Rgba> PixelCanvas::Bled() const {
    std::vector<Rgba> straight(pixels_.size());
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) straight[std::size_t(y * width_ + x)] = At(x, y);
    // Neighbours are read from the untouched copy, so colour spreads one pixel only, whatever the
    // scan order.
    std::vector<Rgba> bled = straight;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (straight[std::size_t(y * width_ + x)].a > 0) continue;
            Rgba sum{0, 0, 0, 0};
            float n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                    const Rgba q = straight[std::size_t(ny * width_ + nx)];
                    if (q.a <= 0) continue;
                    sum = {sum.r + q.r, sum.g + q.g, sum.b + q.b, 0};
                    n += 1;
                }
            if (n > 0) bled[std::size_t(y * width_ + x)] = {sum.r / n, sum.g / n, sum.b / n, 0};
        }
    return bled;
}

}  // namespace engine::paint
