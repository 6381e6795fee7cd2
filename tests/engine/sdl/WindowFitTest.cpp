// Where the window opens on screens of several sizes.
#include <gtest/gtest.h>

#include "engine/sdl/WindowFit.hpp"

namespace engine::sdl {
namespace {

// Checks the window's position and size against values worked out by hand for several usable
// screen areas and window frames. The expected rectangle leaves out the title bar and edges.
TEST(WindowFitTest, TheWindowIsTheLargestPortraitThatFitsTheUsableAreaWithItsFrame) {
    struct Case {
        const char* screen;
        ScreenRect usable;
        WindowFrame frame;
        ScreenRect window;
    };
    // In the second case the height is 740 - 30 = 710, the width 710 * 9 / 16 = 399 rounded down,
    // x is (1366 - 399) / 2 = 483 and y is 28 + 30 = 58.
    const Case cases[] = {
        {"1366x768, no panel", {0, 0, 1366, 768}, {}, {467, 0, 432, 768}},
        {"1366x768, a 28 px panel on top and a title bar",
         {0, 28, 1366, 740},
         {.top = 30},
         {483, 58, 399, 710}},
        {"1920x1080, panel at the bottom, thin edges",
         {0, 0, 1920, 1040},
         {.top = 32, .left = 2, .bottom = 2, .right = 2},
         {677, 32, 565, 1006}},
        {"second display to the right", {1920, 0, 1080, 1920}, {}, {1920, 0, 1080, 1920}},
        {"a narrow, tall area: the width decides", {0, 0, 450, 1400}, {}, {0, 300, 450, 800}},
        {"tiny: the smallest window the game allows", {10, 10, 200, 200}, {}, {20, 10, 180, 320}},
    };
    for (const Case& c : cases) {
        const ScreenRect got = FitWindow(c.usable, c.frame);
        EXPECT_EQ(got, c.window) << c.screen << ": got " << got.x << "," << got.y << " " << got.w
                                 << "x" << got.h;
        // An area lower than the smallest window cannot hold it: the last case has 200 pixels for
        // a height of 320.
        if (c.usable.h >= kMinWindowHeight) {
            EXPECT_GE(got.y - c.frame.top, c.usable.y) << c.screen << ": the title bar shows";
            EXPECT_LE(got.y + got.h + c.frame.bottom, c.usable.y + c.usable.h) << c.screen;
        }
    }
}

}  // namespace
}  // namespace engine::sdl
