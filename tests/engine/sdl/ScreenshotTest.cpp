// Screenshots of the current frame, taken without a display.
#include <SDL_image.h>

#include <filesystem>

#include "RenderFixture.hpp"

namespace engine::sdl::testing {
namespace {

using ScreenshotTest = RenderFixture;

// Draws one red square, saves the frame through the front end, then loads the PNG again and checks
// its size and two pixels. A second case expects false when the file cannot be written.
TEST_F(ScreenshotTest, SavesTheFrameAsAPngThatReadsBack) {
    AddImage(nullptr, "mark", "", {0.9f, 0.1f, 0.1f, 1}, {-270, 480}, {200, 200});
    const auto file = std::filesystem::temp_directory_path() /
                      ("quartet-shot-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(frontEnd.SaveScreenshot(file));
    SurfacePtr shot(IMG_Load(file.string().c_str()));
    std::filesystem::remove(file);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 540);
    EXPECT_EQ(shot->h, 960);
    // RGBA32 fixes the byte order as R, G, B, A on any machine, so p[0] to p[2] are the colours.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(shot.get(), SDL_PIXELFORMAT_RGBA32, 0));
    auto pixel = [&](int x, int y) {
        const auto* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Color::FromBytes(p[0], p[1], p[2]);
    };
    // Canvas (-270, 480) is window pixel (135, 240).
    EXPECT_TRUE(Near(pixel(135, 240), {0.9f, 0.1f, 0.1f, 1}));
    // The red square covers window pixels 85 to 185 across and 190 to 290 down, so (400, 800) must
    // show background.
    EXPECT_TRUE(Near(pixel(400, 800), Canvas()));
}

TEST_F(ScreenshotTest, AnUnwritablePathFailsWithoutCrashing) {
    EXPECT_FALSE(frontEnd.SaveScreenshot("/nonexistent-dir/quartet/shot.png"));
}

}  // namespace
}  // namespace engine::sdl::testing
