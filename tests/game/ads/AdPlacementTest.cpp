// AdDisplayer and its screen over the in-memory ad source: one per world, what is loaded
// when, what is shown, and what a viewer gets for watching.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/ads/AdDisplayer.hpp"
#include "game/ads/AdScreen.hpp"
#include "game/scenes/AdObjects.hpp"
#include "services/InMemoryAdSource.hpp"
#include "support/ErrorLog.hpp"

namespace {

using quartet::AdDisplayer;
using services::AdFormat;
using Outcome = services::InMemoryAdSource::Outcome;

// Drives the displayer and its screen by direct calls, taps and a virtual clock, then judges them
// by what reached the ad source, which links were opened and which objects are active. The
// constructor loads the home scene and advances a tenth of a second, so each test begins with the
// first loads already arrived. Both registered scenes share one advertising service, which lets a
// scene change reveal a second displayer or a repeated load. Tests that need a load to hang or
// fail build their own runtime, because this one has already made its requests by then.
struct AdPlacementTest : ::testing::Test {
    engine::Runtime rt;
    // The source is built on the main thread of `rt`, so `rt` has to stay declared above it:
    // members are initialised in declaration order.
    std::shared_ptr<services::InMemoryAdSource> source =
        std::make_shared<services::InMemoryAdSource>(rt.mainThread());
    std::vector<std::string> opened;
    std::shared_ptr<services::Advertising> ads = std::make_shared<services::Advertising>(
        source, [this](const std::string& url) { opened.push_back(url); });

    AdPlacementTest() {
        // `name` is captured by value below. It points to a string literal, so it stays valid when
        // the scene builder runs long after this loop has ended.
        for (const char* name : {"Home", "GameScene"})
            rt.RegisterScene(name, [this, name](engine::Runtime& r) {
                r.CreateObject(name);
                quartet::AddAdDisplayer(r, ads);
            });
        rt.LoadSceneNow("Home");
        rt.Advance(0.1);  // the service starts, then the loads arrive
    }
    // Looked up anew on each call and dereferenced unchecked, so it may be used only while a scene
    // with a displayer is loaded.
    AdDisplayer& Displayer() { return *rt.Find("AdDisplayer")->GetComponent<AdDisplayer>(); }
    quartet::AdScreen& Screen() {
        return *rt.Find("AdDisplayer")->GetComponent<quartet::AdScreen>();
    }
    // Counts from the start of the fixture, including the first load of each kind, so later tests
    // compare a count before and after an action.
    int Fetches(AdFormat format) const {
        return int(std::count_if(source->fetches().begin(), source->fetches().end(),
                                 [&](const auto& f) { return f.second == format; }));
    }
    bool OverlayShown() { return rt.Find("AdDisplayer")->Find("AdOverlay")->activeSelf(); }
};

TEST_F(AdPlacementTest, StartingLoadsOneOfEachKindAndShowsTheBannerAboveTheScene) {
    EXPECT_EQ(Fetches(AdFormat::Banner), 1);
    EXPECT_EQ(Fetches(AdFormat::Interstitial), 1);
    EXPECT_EQ(Fetches(AdFormat::Rewarded), 1);
    EXPECT_EQ(source->fetches()[0].first, "quartet-banner");
    EXPECT_TRUE(rt.Find("AdDisplayer")->Find("Banner")->activeSelf());
    EXPECT_TRUE(rt.sceneViewMoves()) << "the scene makes room for the banner";
    EXPECT_LT(rt.Find("Home")->WorldMatrix().Scale().x, 1.f);
}

TEST_F(AdPlacementTest, ALaterSceneWithAnAdDisplayerKeepsTheFirstAndReloadsNothing) {
    // The address is kept because a lookup by name would also be satisfied by a replacement
    // object.
    AdDisplayer* first = &Displayer();
    const auto fetched = source->fetches().size();
    rt.LoadScene("GameScene");
    // The frames give the requested load, and the removal of a duplicate displayer, time to take
    // effect before the roots are counted.
    rt.Frame();
    rt.Frame();
    int displayers = 0;
    for (engine::Object* root : rt.Roots()) displayers += root->name() == "AdDisplayer";
    EXPECT_EQ(displayers, 1);
    EXPECT_EQ(&Displayer(), first);
    EXPECT_EQ(source->fetches().size(), fetched);
}

TEST_F(AdPlacementTest, AnInterstitialNotYetLoadedIsLoggedAndPlayGoesOn) {
    engine::Runtime other;
    auto hanging = std::make_shared<services::InMemoryAdSource>(other.mainThread());
    // Set before the scene loads, since loading it is what sends the requests.
    hanging->SetOutcome(AdFormat::Interstitial, Outcome::Hang);
    auto hangingAds = std::make_shared<services::Advertising>(hanging);
    other.RegisterScene("Home",
                        [&](engine::Runtime& r) { quartet::AddAdDisplayer(r, hangingAds); });
    other.LoadSceneNow("Home");
    other.Advance(0.1);
    // Created after the start, so it holds only what the show call and the frame after it log.
    testsupport::ErrorLog errors;
    other.Find("AdDisplayer")->GetComponent<AdDisplayer>()->ShowInterstitialAd();
    other.Frame();
    EXPECT_TRUE(errors.Has("Interstitial ad is not ready yet."));
    EXPECT_FALSE(other.Find("AdDisplayer")->Find("AdOverlay")->activeSelf());
}

TEST_F(AdPlacementTest, AnInterstitialClosesAfterItsSecondsAndANewOneIsRequestedAtOnce) {
    Displayer().ShowInterstitialAd();
    ASSERT_TRUE(OverlayShown());
    engine::Object& close = *rt.Find("AdDisplayer")->FindInChildren("AdCloseBtn");
    EXPECT_FALSE(close.activeSelf()) << "not closable at first";
    rt.Advance(5.5);
    ASSERT_TRUE(close.activeSelf());
    // Read while the ad is still open, so the difference below comes from the close alone.
    const int before = Fetches(AdFormat::Interstitial);
    // `TapObject` returns the object that received the tap, so equality also proves that nothing
    // covers the button.
    EXPECT_EQ(rt.TapObject(close), &close);
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(Fetches(AdFormat::Interstitial), before + 1);
    // One frame lets the newly requested ad arrive; without a loaded ad the next show would only
    // log.
    rt.Frame();
    Displayer().ShowInterstitialAd();
    EXPECT_TRUE(OverlayShown()) << "the reloaded one shows next time";
}

TEST_F(AdPlacementTest, ARewardedAdPaysWhenWatchedToTheEndAndNotWhenLeftEarly) {
    int rewards = 0;
    Displayer().ShowRewardedAd([&] { ++rewards; });
    ASSERT_TRUE(OverlayShown());
    engine::Object& close = *rt.Find("AdDisplayer")->FindInChildren("AdCloseBtn");
    // Two seconds is short of the 5.5 that earn the reward in the second half of this test.
    rt.Advance(2);
    ASSERT_TRUE(close.activeSelf()) << "a rewarded ad can be left at any time";
    rt.TapObject(close);
    EXPECT_EQ(rewards, 0);
    rt.Frame();

    Displayer().ShowRewardedAd([&] { ++rewards; });
    ASSERT_TRUE(OverlayShown());
    rt.Advance(5.5);
    // The reward is paid on reaching the end, with the ad still open. The close that follows must
    // not pay it a second time.
    EXPECT_EQ(rewards, 1);
    rt.TapObject(close);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(OverlayShown());
}

TEST_F(AdPlacementTest, TappingTheBannerOrTheOpenAdOpensItsLinkButTheCloseButtonDoesNot) {
    const std::string link = "https://quartet.example/modes";
    source->SetLink(link);
    // The ads loaded by the constructor were requested before the link was set, so both are loaded
    // again and given time to arrive.
    Displayer().LoadBannerAd();
    Displayer().LoadInterstitialAd();
    rt.Advance(0.1);
    engine::Object& banner = *rt.Find("AdDisplayer")->Find("Banner");
    EXPECT_EQ(rt.TapObject(banner), &banner);
    EXPECT_EQ(opened, std::vector<std::string>{link});

    Displayer().ShowInterstitialAd();
    ASSERT_TRUE(OverlayShown());
    engine::Object& picture = *rt.Find("AdDisplayer")->FindInChildren("AdPicture");
    EXPECT_EQ(rt.TapObject(picture), &picture);
    EXPECT_EQ(opened, (std::vector<std::string>{link, link}));
    EXPECT_EQ(rt.TapObject(banner), &picture) << "the open ad covers the banner";
    rt.Advance(5.5);
    engine::Object& close = *rt.Find("AdDisplayer")->FindInChildren("AdCloseBtn");
    // Counted here rather than taken as two, because the tap aimed at the banner landed on the
    // picture and may have opened the link again.
    const auto before = opened.size();
    EXPECT_EQ(rt.TapObject(close), &close);
    EXPECT_EQ(opened.size(), before);
    EXPECT_FALSE(OverlayShown());
}

TEST_F(AdPlacementTest, WithNoRewardedAdLoadedGetCoinsDoesNothing) {
    engine::Runtime other;
    auto failing = std::make_shared<services::InMemoryAdSource>(other.mainThread());
    failing->SetOutcome(AdFormat::Rewarded, Outcome::Fail);
    auto failingAds = std::make_shared<services::Advertising>(failing);
    other.RegisterScene("Home",
                        [&](engine::Runtime& r) { quartet::AddAdDisplayer(r, failingAds); });
    other.LoadSceneNow("Home");
    other.Advance(0.1);
    int rewards = 0;
    other.Find("AdDisplayer")->GetComponent<AdDisplayer>()->ShowRewardedAd([&] { ++rewards; });
    // Far beyond the 5.5 seconds that pay for a watched ad, so a late reward would show up too.
    other.Advance(20);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(other.Find("AdDisplayer")->Find("AdOverlay")->activeSelf());
}

}  // namespace
