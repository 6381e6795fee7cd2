// The advertising service over the in-memory source: what a shown ad reports, and when, and
// what a tap on it opens.
#include <gtest/gtest.h>

#include <algorithm>

#include "services/Advertising.hpp"
#include "services/InMemoryAdSource.hpp"
#include "support/RecordingAdPresenter.hpp"

namespace {

using services::AdEvent;
using services::AdFormat;

using Presenter = testsupport::RecordingAdPresenter;

// Loads are answered through `queue`, so a test decides when they land by draining it. The
// presenter takes the place of the screen and lets a test drive playback and taps by hand. The
// order of the members matters: the source is built from the queue, and the service from the
// source.
struct AdvertisingTest : ::testing::Test {
    engine::MainThreadQueue queue;
    std::shared_ptr<services::InMemoryAdSource> source =
        std::make_shared<services::InMemoryAdSource>(queue);
    std::vector<std::string> opened;
    services::Advertising ads{source, [this](const std::string& url) { opened.push_back(url); }};
    std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();

    AdvertisingTest() { ads.SetPresenter(presenter); }
    // Draining runs the load's callback before this returns, which is why it may write to the
    // local `ad`. The result is null when the load gave no ad.
    std::shared_ptr<services::RewardedAd> LoadRewarded() {
        std::shared_ptr<services::RewardedAd> ad;
        ads.LoadRewardedAd("r", {}, [&](auto loaded, auto) { ad = loaded; });
        queue.Drain();
        return ad;
    }
};

TEST_F(AdvertisingTest, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
    auto ad = LoadRewarded();
    ASSERT_TRUE(ad && ad->CanShowAd());
    int rewards = 0, closes = 0;
    ad->OnAdFullScreenContentClosed = [&] { ++closes; };
    ad->Show([&](services::AdReward) { ++rewards; });
    EXPECT_FALSE(ad->CanShowAd()) << "an ad shows once";
    // One jump to 90% passes all three quartiles, yet the reward must wait for the full duration.
    presenter->playback->Progress(presenter->playback->creative().duration * 0.9);
    EXPECT_EQ(rewards, 0);
    presenter->playback->Progress(presenter->playback->creative().duration);
    // Progress past the end must neither pay nor report completion a second time.
    presenter->playback->Progress(presenter->playback->creative().duration + 1);
    EXPECT_EQ(rewards, 1);
    presenter->playback->Close();
    presenter->playback->Close();
    EXPECT_EQ(closes, 1);
    // Each moment is expected once and in this order, although the first progress report jumped
    // over the quartiles. Comparing the sizes first catches duplicates and keeps the indexing in
    // range.
    const std::vector<AdEvent> moments{
        AdEvent::Impression,    AdEvent::Start,    AdEvent::FirstQuartile, AdEvent::Midpoint,
        AdEvent::ThirdQuartile, AdEvent::Complete, AdEvent::Close};
    ASSERT_EQ(source->tracked().size(), moments.size());
    for (std::size_t i = 0; i < moments.size(); ++i)
        EXPECT_EQ(source->tracked()[i].second, moments[i]) << i;
}

TEST_F(AdvertisingTest, ATapOpensOnlyAWebLinkAndTracksThatClick) {
    struct Case {
        const char* link;
        bool opens;
    };
    // Tracked events pile up over the cases, so each case looks at the difference from the count
    // taken before its taps.
    auto clicks = [&] {
        return std::count_if(source->tracked().begin(), source->tracked().end(),
                             [](const auto& t) { return t.second == AdEvent::Click; });
    };
    // Full http and https links open, with or without a port and query. An empty link, another
    // scheme or a bare host and path must open nothing and track no click.
    for (const Case& c : {Case{"https://quartet.example/modes", true},
                          Case{"http://quartet.example:8080/?from=ad", true}, Case{"", false},
                          Case{"javascript:alert(1)", false}, Case{"file:///etc/passwd", false},
                          Case{"quartet.example/modes", false}}) {
        SCOPED_TRACE(c.link);
        source->SetLink(c.link);
        opened.clear();
        const auto before = clicks();
        auto ad = LoadRewarded();
        ASSERT_TRUE(ad);
        ad->Show([](services::AdReward) {});
        presenter->playback->ClickThrough();
        auto banner = ads.CreateBannerView("b", services::AdSize::Banner(),
                                           services::AdPosition::Top);
        banner->LoadAd({});
        queue.Drain();
        ASSERT_TRUE(presenter->bannerClick);
        presenter->bannerClick();
        // A web link is expected twice because the case taps two ads, the rewarded one and then
        // the banner.
        const std::vector<std::string> expected =
            c.opens ? std::vector<std::string>{c.link, c.link} : std::vector<std::string>{};
        EXPECT_EQ(opened, expected);
        EXPECT_EQ(clicks() - before, c.opens ? 2 : 0);
        banner->Destroy();
        // The presenter may still hold the click handler after Destroy, so calling it must have no
        // effect.
        presenter->bannerClick();
        EXPECT_EQ(opened, expected) << "a destroyed banner opens nothing";
    }
}

TEST_F(AdvertisingTest, LeavingEarlyClosesWithoutTheReward) {
    auto ad = LoadRewarded();
    int rewards = 0, closes = 0;
    ad->OnAdFullScreenContentClosed = [&] { ++closes; };
    ad->Show([&](services::AdReward) { ++rewards; });
    presenter->playback->Progress(1);
    presenter->playback->Close();
    // Once the ad is closed, even progress reported far beyond the start pays nothing.
    presenter->playback->Progress(1000);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(closes, 1);
}

TEST_F(AdvertisingTest, WithoutAPresenterTheAdFailsToOpen) {
    auto ad = LoadRewarded();
    // The presenter is removed after the load, so the failure has to come from Show.
    ads.SetPresenter({});
    presenter.reset();
    std::optional<services::AdError> failed;
    ad->OnAdFullScreenContentFailed = [&](services::AdError e) { failed = e; };
    ad->Show([](services::AdReward) {});
    EXPECT_TRUE(failed);
}

TEST_F(AdvertisingTest, ADestroyedAdReportsNothing) {
    auto ad = LoadRewarded();
    int closes = 0;
    ad->OnAdFullScreenContentClosed = [&] { ++closes; };
    ad->Show([](services::AdReward) {});
    // Destroy comes while the ad is showing, so the Close that follows must not reach the handler.
    ad->Destroy();
    presenter->playback->Close();
    EXPECT_EQ(closes, 0);
}

TEST_F(AdvertisingTest, FailedAndHangingLoadsAnswerAsTheyShould) {
    source->SetOutcome(AdFormat::Interstitial, services::InMemoryAdSource::Outcome::Fail);
    std::optional<services::AdError> error;
    ads.LoadInterstitialAd("i", {}, [&](auto ad, auto e) {
        EXPECT_FALSE(ad);
        error = e;
    });
    queue.Drain();
    ASSERT_TRUE(error);

    // A hanging load is kept by the source without an answer, so draining the queue leaves the
    // callback uncalled.
    source->SetOutcome(AdFormat::Rewarded, services::InMemoryAdSource::Outcome::Hang);
    bool answered = false;
    ads.LoadRewardedAd("r", {}, [&](auto, auto) { answered = true; });
    queue.Drain();
    EXPECT_FALSE(answered);
    EXPECT_EQ(source->hanging().size(), 1u);
}

TEST_F(AdvertisingTest, ABannerShowsEachLoadUntilDestroyed) {
    auto banner = ads.CreateBannerView("b", services::AdSize::Banner(), services::AdPosition::Top);
    int loaded = 0;
    banner->OnBannerAdLoaded = [&] { ++loaded; };
    banner->LoadAd({});
    queue.Drain();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(presenter->banner, "banner-1");
    // The second load is still waiting in the queue when the banner is destroyed, and the drain
    // delivers it afterwards. The count must stay at 1 and the presenter's banner must be cleared.
    banner->LoadAd({});
    banner->Destroy();
    queue.Drain();
    EXPECT_EQ(loaded, 1) << "a load that lands after Destroy is dropped";
    EXPECT_TRUE(presenter->banner.empty());
}

}  // namespace
