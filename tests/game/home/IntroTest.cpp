#include <gtest/gtest.h>

#include "HomeTestKit.hpp"

TEST(IntroTest, WithoutNetworkTheSignInSceneOpensHomeAfterTenSeconds) {
    hometest::HomeRuntime home;
    home.rt.LoadSceneNow("Intro");
    home.rt.Advance(9.9);
    EXPECT_EQ(home.rt.sceneName(), "Intro");
    home.rt.Advance(0.2);
    EXPECT_EQ(home.rt.sceneName(), "Home");
    EXPECT_NE(home.rt.Find("ComputerBtn"), nullptr);
}

TEST(IntroTest, WithNetworkButNoServicesTheSceneWaitsAndSaysWhy) {
    hometest::HomeRuntime home;
    hometest::ErrorLog errors;
    home.rt.network().SetReachable(true);
    home.rt.LoadSceneNow("Intro");
    home.rt.Advance(11);
    EXPECT_EQ(home.rt.sceneName(), "Intro");
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("service"), std::string::npos);
}
