#pragma once
// A runtime with a front end drawing into memory, and small builders for test scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"
#include "engine/sdl/FrontEnd.hpp"
#include "game/art/GameArt.hpp"

namespace engine::sdl::testing {

class RenderFixture : public ::testing::Test {
  public:
    explicit RenderFixture(int width = 540, int height = 960,
                           paint::Art art = quartet::art::GameArt())
        : frontEnd(runtime, {.width = width,
                             .height = height,
                             .headless = true,
                             .audio = false,
                             .software = true,
                             .art = std::move(art)}) {}

    /// A root or child object with an image.
    Object& AddImage(Object* parent, const std::string& name, const std::string& sprite,
                     Color color, Vec2 position, Vec2 size) {
        Object& o = parent ? parent->CreateChild(name) : runtime.CreateObject(name);
        o.SetLocalPosition({position.x, position.y, 0});
        o.SetSize(size);
        o.AddComponent<Image>(sprite, color);
        return o;
    }

    /// Draws one frame.
    void Draw() { frontEnd.Draw(); }

    /// The drawn colour at a canvas point.
    Color At(Vec2 canvas) {
        const Vec2 p = frontEnd.mapping().ToWindow(canvas);
        return frontEnd.PixelAt(int(p.x), int(p.y));
    }

    /// Whether two colours match within `tolerance` per channel (0..1).
    static bool Near(Color a, Color b, float tolerance = 0.06f) {
        return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
               std::fabs(a.b - b.b) <= tolerance;
    }

    Runtime runtime;
    FrontEnd frontEnd;
};

/// The background colour of the canvas.
inline Color Canvas() {
    return Renderer::kCanvasColor;
}

/// Hue-ish check: the strongest channel of a colour.
inline char Dominant(Color c) {
    if (c.r > c.g && c.r > c.b) return 'r';
    if (c.g > c.r && c.g > c.b) return 'g';
    if (c.b > c.r && c.b > c.g) return 'b';
    return '-';
}

}  // namespace engine::sdl::testing
