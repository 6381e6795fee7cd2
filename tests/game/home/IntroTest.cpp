#include <gtest/gtest.h>

#include "HomeTestKit.hpp"
#include "engine/Graphics.hpp"
#include "engine/Widgets.hpp"
#include "game/account/ServiceStarter.hpp"

TEST(IntroTest, WithoutNetworkTheSignInSceneOpensHomeAfterTenSeconds) {
    hometest::HomeRuntime home;
    home.rt.LoadSceneNow("Intro");
    home.rt.Advance(9.9);
    EXPECT_EQ(home.rt.sceneName(), "Intro");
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
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("service"), std::string::npos);
    home.rt.Advance(9.9);
    EXPECT_EQ(home.rt.sceneName(), "Intro");
    home.rt.Advance(0.2);
    EXPECT_EQ(home.rt.sceneName(), "Home");
}

namespace {

// A sign-in component that only records being started.
struct RecordingStarter : quartet::ServiceStarter {
    int started = 0;
    void InitializeServices() override { ++started; }
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<RecordingStarter>(*this);
    }
};

}  // namespace

TEST(IntroTest, WithNetworkTheLoadingObjectStartsTheServicesAndTheSceneWaitsForSignIn) {
    hometest::HomeRuntime home;
    RecordingStarter* starter = nullptr;
    home.rt.RegisterScene("Intro", [&](engine::Runtime& r) {
        quartet::BuildIntroScene(r);
        starter = &r.Find("Canvas")->AddComponent<RecordingStarter>();
    });
    home.rt.network().SetReachable(true);
    home.rt.LoadSceneNow("Intro");
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ(starter->started, 1);
    home.rt.Tap("Emblem");  // online the sign-in leads on: a tap skips nothing
    home.rt.Advance(12);
    EXPECT_EQ(home.rt.sceneName(), "Intro");
}
