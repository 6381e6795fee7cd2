#include <gtest/gtest.h>

#include <cmath>

#include "HomeTestKit.hpp"
#include "engine/Widgets.hpp"
#include "engine/sdl/FrontEnd.hpp"
#include "game/art/GameArt.hpp"
#include "game/scenes/UiKit.hpp"

namespace {

// The home screen drawn into memory at the default window size.
struct HomeRenderTest : ::testing::Test {
    hometest::HomeRuntime home;
    engine::sdl::FrontEnd front{
        home.rt, {.width = 540, .height = 960, .headless = true, .audio = false, .software = true, .art = quartet::art::GameArt()}};

    void SetUp() override { home.OpenHome(); }
    engine::Color At(engine::Vec2 canvas) {
        front.Draw();
        const engine::Vec2 p = front.mapping().ToWindow(canvas);
        return front.PixelAt(int(p.x), int(p.y));
    }
    static float Distance(engine::Color a, engine::Color b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    }
    /// Whether `pixel` is nearer to `colour` than to the window's surface.
    static bool Shows(engine::Color pixel, engine::Color colour) {
        return Distance(pixel, colour) < Distance(pixel, quartet::ui::Palette::surface);
    }
};

}  // namespace

TEST_F(HomeRenderTest, TheToastDarkensItsStripWhileShownAndLeavesNoTraceAfterItsFade) {
    const engine::Vec2 strip{-300, -785};
    const engine::Color before = At(strip);
    home.rt.Tap("FriendsBtn");
    home.rt.Frame();
    const engine::Color shown = At(strip);
    EXPECT_LT(shown.r + shown.g + shown.b, before.r + before.g + before.b - 0.6f);
    home.rt.Advance(2.0 + 130.0 / 60 + 0.2);
    EXPECT_LT(Distance(At(strip), before), 0.02f);
}

TEST_F(HomeRenderTest, TheChosenColourIsRingedInItsColourAndOnlyIt) {
    home.TapAndSettle("ComputerBtn");
    // The colour toggles lie in a row at y = -100, 190 apart; the ring shows left of the pawn.
    auto ringOf = [&](int index) { return At({-285.f + 190.f * float(index) - 42.f, -75}); };
    const char* colours[] = {"red", "green", "yellow", "blue"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Shows(ringOf(i), quartet::ui::SideColor(colours[i])), i == 2) << colours[i];
    home.rt.Tap("RedToggle");
    home.rt.Frame();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Shows(ringOf(i), quartet::ui::SideColor(colours[i])), i == 0) << colours[i];
}

TEST(HomeCarouselTest, EachStopCentresACardAndATapThereResumesThatMatch) {
    struct Case {
        float position;
        int resumedMode;
    };
    for (const Case& c :
         {Case{0.f, quartet::GameSetting::COMPUTER}, Case{1.f, quartet::GameSetting::LOCAL}}) {
        hometest::HomeRuntime home;
        engine::sdl::FrontEnd front{
            home.rt,
            {.width = 540, .height = 960, .headless = true, .audio = false, .software = true, .art = quartet::art::GameArt()}};
        for (int mode : {quartet::GameSetting::COMPUTER, quartet::GameSetting::LOCAL}) {
            quartet::GameData data;
            data.mode = mode;
            data.turn = "red";
            home.rt.settings().SetString("gameData" + std::to_string(mode), data.ToJson());
        }
        home.OpenHome();
        home.Get("Carousel")
            .GetComponent<engine::ScrollView>()
            ->SetHorizontalNormalizedPosition(c.position);
        front.Draw();  // lays the scrolled content out
        home.rt.Advance(0.2);
        front.Draw();
        ASSERT_NE(home.rt.TapAt(home.Get("Carousel").position()), nullptr) << c.position;
        home.rt.Frame();
        EXPECT_EQ(home.rt.sceneName(), "GameScene") << c.position;
        EXPECT_EQ(home.game().gameSetting.mode, c.resumedMode) << c.position;
    }
}
