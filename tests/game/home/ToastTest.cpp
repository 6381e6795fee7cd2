/*
 * Checks the home screen's toast by stepping simulated frames and reading its alpha values. The
 * fixture opens the home screen before each test and keeps the toast component, whose alphas run
 * in whole steps up to 255 while the engine widgets hold fractions. The fade tests run until the
 * background first drops, then step single frames and compare the alpha before and after.
 */
#include <gtest/gtest.h>

#include "HomeTestKit.hpp"
#include "engine/Graphics.hpp"
#include "game/home/Toast.hpp"

namespace {

struct ToastTest : ::testing::Test {
    hometest::HomeRuntime home;
    quartet::Toast* toast = nullptr;
    void SetUp() override {
        home.OpenHome();
        toast = home.Get("Toast").GetComponent<quartet::Toast>();
        ASSERT_NE(toast, nullptr);
    }
    int Background() const { return toast->backgroundColor.a; }
    int TextAlpha() const { return toast->textColor.a; }
};

}  // namespace

TEST_F(ToastTest, StaysInvisibleUntilShown) {
    home.rt.Advance(1);
    EXPECT_EQ(Background(), 0);
    EXPECT_EQ(TextAlpha(), 0);
    EXPECT_EQ(home.Get("Toast").GetComponent<engine::Image>()->color.a, 0.f);
}

TEST_F(ToastTest, ShowsTheMessageThenFadesTheBackgroundOneStepAFrameAfterTwoSeconds) {
    toast->Show("Hello");
    home.rt.Frame();
    auto& message = *home.Get("Toast").GetChild(0).GetComponent<engine::Text>();
    EXPECT_EQ(message.text, "Hello");
    EXPECT_FLOAT_EQ(message.color.a, 1.f);
    EXPECT_FLOAT_EQ(home.Get("Toast").GetComponent<engine::Image>()->color.a, 127 / 255.f);

    home.rt.Advance(1.95);
    EXPECT_EQ(Background(), quartet::Toast::maxAlpha);
    home.rt.RunUntil([&] { return Background() < quartet::Toast::maxAlpha; }, 1);
    int frames = 0;
    while (Background() > 0 && frames < 1000) {
        const int before = Background();
        home.rt.Frame();
        ++frames;
        EXPECT_EQ(Background(), before - 1);
        EXPECT_EQ(TextAlpha(), 255) << "the text stays opaque while the background fades";
    }
    // The RunUntil above already took the first step, so one step fewer than maxAlpha is left to
    // count here.
    EXPECT_EQ(frames, quartet::Toast::maxAlpha - 1);
    home.rt.Frame();
    EXPECT_EQ(TextAlpha(), 0) << "the text vanishes one step after the background";
}

TEST_F(ToastTest, ASecondShowWithinTwoSecondsKeepsTheFirstFadeTime) {
    toast->Show("first");
    const double shownAt = home.rt.time().time;
    home.rt.Advance(1);
    toast->Show("second");
    home.rt.RunUntil([&] { return Background() < quartet::Toast::maxAlpha; }, 3);
    EXPECT_NEAR(home.rt.time().time - shownAt, 2.0, 2.5 / 60);
    // The second fade starts 2 s after its own Show, at about 3 s. This brings the clock to about
    // 3.1 s, with the background still above zero.
    home.rt.Advance(1.1);  // now both fades run: two steps a frame
    const int before = Background();
    home.rt.Frame();
    EXPECT_EQ(before - Background(), 2);
}
