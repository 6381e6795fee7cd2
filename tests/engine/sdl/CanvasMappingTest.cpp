// The letterbox that fits the canvas into windows of any shape.
#include <gtest/gtest.h>

#include "engine/sdl/CanvasMapping.hpp"

namespace engine::sdl {
namespace {

// Checks that a canvas of 1080 by 1920 units, with its origin in the middle, is scaled evenly and
// centred in the window. Each case builds one mapping and tests its scale and viewport first, then
// sends points to the window and back. A last test does the round trip for a window of no size.
TEST(CanvasMappingTest, FitsTheCanvasAndMapsBothWays) {
    struct Case {
        int w, h;
        float scale;
        PixelRect viewport;
    };
    // The scale is the smaller of w / 1080 and h / 1920. For 1000 x 960 that is 0.5 rather than
    // 0.93, so the canvas takes 540 pixels of the width and (1000 - 540) / 2 = 230 are left on
    // either side.
    for (const Case& c :
         {Case{540, 960, 0.5f, {0, 0, 540, 960}}, Case{1080, 1920, 1, {0, 0, 1080, 1920}},
          Case{1000, 960, 0.5f, {230, 0, 540, 960}},   // bars left and right
          Case{540, 1200, 0.5f, {0, 120, 540, 960}}})  // bars top and bottom
    {
        const CanvasMapping m(c.w, c.h);
        EXPECT_FLOAT_EQ(m.scale(), c.scale);
        EXPECT_FLOAT_EQ(m.viewport().x, c.viewport.x);
        EXPECT_FLOAT_EQ(m.viewport().y, c.viewport.y);
        EXPECT_FLOAT_EQ(m.viewport().w, c.viewport.w);
        EXPECT_FLOAT_EQ(m.viewport().h, c.viewport.h);
        // The canvas centre is the viewport centre; y grows upwards on the canvas.
        const Vec2 centre = m.ToWindow({0, 0});
        EXPECT_FLOAT_EQ(centre.x, c.viewport.x + c.viewport.w / 2);
        EXPECT_FLOAT_EQ(centre.y, c.viewport.y + c.viewport.h / 2);
        const Vec2 topLeft = m.ToWindow({-540, 960});
        EXPECT_FLOAT_EQ(topLeft.x, c.viewport.x);
        EXPECT_FLOAT_EQ(topLeft.y, c.viewport.y);
        for (Vec2 p : {Vec2{-540, 960}, Vec2{123, -456}, Vec2{539, -959}}) {
            const Vec2 back = m.ToCanvas(m.ToWindow(p));
            EXPECT_NEAR(back.x, p.x, 1e-3);
            EXPECT_NEAR(back.y, p.y, 1e-3);
            EXPECT_TRUE(m.OnCanvas(m.ToWindow(p)));
        }
        if (c.viewport.x > 0) {
            EXPECT_FALSE(m.OnCanvas({c.viewport.x - 1, float(c.h) / 2}));
        }
        if (c.viewport.y > 0) {
            EXPECT_FALSE(m.OnCanvas({float(c.w) / 2, c.viewport.y - 1}));
        }
    }
}

TEST(CanvasMappingTest, ADegenerateWindowStillMaps) {
    const CanvasMapping m(0, 0);
    // With a scale of zero every canvas point would land on one pixel and could not be mapped
    // back.
    EXPECT_GT(m.scale(), 0);
    const Vec2 p = m.ToCanvas(m.ToWindow({10, 20}));
    EXPECT_NEAR(p.x, 10, 1e-2);
    EXPECT_NEAR(p.y, 20, 1e-2);
}

}  // namespace
}  // namespace engine::sdl
