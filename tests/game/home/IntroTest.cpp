/*
 * Runs the sign-in scene on simulated time and checks that it reaches the home screen in each
 * case: after ten seconds without network, at once on a tap, and after the same wait when the
 * network is up but sign-in is not possible. Advance moves the clock, so no test really waits.
 */
#include <gtest/gtest.h>

#include "HomeTestKit.hpp"
#include "engine/Graphics.hpp"
#include "engine/Widgets.hpp"

TEST(IntroTest, WithoutNetworkTheSignInSceneOpensHomeAfterTenSeconds) {
    hometest::HomeRuntime home;
    home.rt.LoadSceneNow("Intro");
    home.rt.Advance(9.9);
    EXPECT_EQ(home.rt.sceneName(), "Intro");
    // Brings the clock to 10.1 seconds, just past the limit that 9.9 stayed under.
    home.rt.Advance(0.2);
    EXPECT_EQ(home.rt.sceneName(), "Home");
    EXPECT_NE(home.rt.Find("ComputerBtn"), nullptr);
}

TEST(IntroTest, WithoutNetworkATapSkipsTheWait) {
    hometest::HomeRuntime home;
    home.rt.LoadSceneNow("Intro");
    home.rt.Advance(1);
    EXPECT_EQ(home.Get("Status").GetComponent<engine::Text>()->text, "Tap to start");
    ASSERT_NE(home.rt.Tap("Emblem"), nullptr) << "a tap anywhere is taken";
    home.rt.Frame();
    EXPECT_EQ(home.rt.sceneName(), "Home");
    home.rt.Advance(10);
    EXPECT_EQ(home.rt.sceneName(), "Home") << "the cancelled wait loads nothing more";
}

TEST(IntroTest, WithNetworkButNoSignInTheSceneSaysWhyAndStillOpensHome) {
    hometest::HomeRuntime home;
    hometest::ErrorLog errors;
    home.rt.network().SetReachable(true);
    home.rt.LoadSceneNow("Intro");
    // The line is expected before the test runs a frame, so the capture has to exist before the
    // scene loads.
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("service"), std::string::npos);
    home.rt.Advance(9.9);
    EXPECT_EQ(home.rt.sceneName(), "Intro");
    home.rt.Advance(0.2);
    EXPECT_EQ(home.rt.sceneName(), "Home");
}
