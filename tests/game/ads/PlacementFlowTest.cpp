// The placements over the real home and match scenes: the interstitial rhythm of match
// openings, one AdDisplayer across scenes, and the coins of the get-coins button.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/GameState.hpp"
#include "game/home/HomeTestKit.hpp"
#include "game/online/PushedRooms.hpp"
#include "services/InMemoryAdSource.hpp"
#include "services/InMemoryLocalNotifications.hpp"

namespace {

using quartet::GameSetting;

// Runs the real home and match scenes on one runtime, with an in-memory ad source behind them, and
// reads what happened from the log, the object tree, the coin count and the settings. SetUp hands
// over the services before the home scene opens, so that scene starts with them in place.
// OpenMatch goes from home to a match and back, and reports its asks as a difference between two
// Asks() counts, so one test can chain several openings over the same running state.
struct PlacementFlowTest : ::testing::Test {
    hometest::HomeRuntime home;
    std::shared_ptr<services::InMemoryAdSource> source =
        std::make_shared<services::InMemoryAdSource>(home.rt.mainThread());
    testsupport::ErrorLog log{true};

    void SetUp() override {
        ASSERT_EQ(home.UseRealMatchScene(true), std::nullopt);
        quartet::WorldServices services;
        services.advertising = std::make_shared<services::Advertising>(source);
        services.notifications = std::make_shared<services::InMemoryLocalNotifications>();
        game::online::UseServices(home.game(), services);
        home.OpenHome();
        home.rt.Advance(0.1);
    }
    // Interstitial asks so far: each logs that it shows or that none is ready.
    int Asks() const {
        // Matches whole log lines, so a reworded message would silently drop out of the count.
        return int(std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
            return l == "Showing interstitial ad." || l == "Interstitial ad is not ready yet.";
        }));
    }
    // Opens a match of `mode` from the home screen and comes back; the asks it made.
    int OpenMatch(int mode) {
        const int before = Asks();
        home.game().gameSetting.mode = mode;
        auto& setting = home.game().gameSetting;
        setting.playingMap["red"] = setting.playingMap["yellow"] = true;
        setting.sideSetting.modeMap["red"] = GameSetting::SideSetting::AUTO;
        setting.sideSetting.modeMap["yellow"] = GameSetting::SideSetting::LOCAL;
        home.rt.LoadScene("GameScene");
        home.rt.Advance(0.5);
        // Taken before the ad is closed and Home loads, so an ask made on the way back is not
        // charged to this opening.
        const int asked = Asks() - before;
        // The close button is found only when an ad is up; an ask that found none ready skips this
        // step.
        if (engine::Object* close = home.rt.Find("AdCloseBtn")) {
            home.rt.Advance(6);
            home.rt.TapObject(*close);
        }
        home.rt.LoadScene("Home");
        home.rt.Advance(0.5);
        return asked;
    }
};

TEST_F(PlacementFlowTest, MatchOpeningsAskForAnInterstitialInTheirRhythm) {
    EXPECT_EQ(OpenMatch(GameSetting::COMPUTER), 1) << "the first offline match asks";
    EXPECT_EQ(OpenMatch(GameSetting::LOCAL), 0) << "the second does not";
    EXPECT_EQ(OpenMatch(GameSetting::COMPUTER), 1) << "the third does";
    // This is the fourth opening, where an offline match would have been silent. It still counts,
    // so the next offline match is the fifth opening and asks, and the sixth does not.
    EXPECT_EQ(OpenMatch(GameSetting::FRIENDS), 1) << "an online match always asks";
    EXPECT_EQ(OpenMatch(GameSetting::COMPUTER), 1)
        << "and shifts the count: this fourth offline match asks as the fifth opening";
    EXPECT_EQ(OpenMatch(GameSetting::LOCAL), 0);
}

TEST_F(PlacementFlowTest, OneAdDisplayerLivesAcrossTheScenesAndKeepsItsBanner) {
    engine::Object* first = home.rt.Find("AdDisplayer");
    ASSERT_NE(first, nullptr);
    OpenMatch(GameSetting::COMPUTER);
    int displayers = 0;
    for (engine::Object* root : home.rt.Roots()) displayers += root->name() == "AdDisplayer";
    EXPECT_EQ(displayers, 1);
    // The same address shows that the object itself survived both scene loads, rather than being
    // replaced by a new one of that name.
    EXPECT_EQ(home.rt.Find("AdDisplayer"), first);
    EXPECT_TRUE(first->Find("Banner")->activeSelf());
}

TEST_F(PlacementFlowTest, GetCoinsEarnsAHundredCoinsWhenTheRewardedAdIsWatchedToTheEnd) {
    const int before = home.game().storeController.coins;
    ASSERT_NE(home.rt.Tap("GetCoinsBtn"), nullptr);
    ASSERT_TRUE(home.rt.Find("AdOverlay")) << "the rewarded ad covers the window";
    home.rt.Advance(6);
    // The coins are checked while the overlay is still up: watching for six seconds pays, not the
    // tap that closes the ad.
    EXPECT_EQ(home.game().storeController.coins, before + 100);
    EXPECT_EQ(home.rt.settings().GetInt("coins", 0), before + 100);
    home.rt.Tap("AdCloseBtn");
    EXPECT_EQ(home.rt.Find("AdOverlay"), nullptr);
    home.rt.Advance(0.1);

    ASSERT_NE(home.rt.Tap("GetCoinsBtn"), nullptr) << "a new one was loaded after the close";
    home.rt.Advance(1);
    home.rt.Tap("AdCloseBtn");
    // Waits past the length that paid the first time, so a late reward for the ad closed after one
    // second would show as before + 200.
    home.rt.Advance(6);
    EXPECT_EQ(home.game().storeController.coins, before + 100) << "left early: no reward";
}

TEST_F(PlacementFlowTest, TheHomeSceneLeavesOneReminderPending) {
    auto& notifications =
        static_cast<services::InMemoryLocalNotifications&>(*home.game().services.notifications);
    // SetUp already opened Home once; after this second load a reminder added without replacing
    // the earlier one would make two.
    home.rt.LoadScene("Home");
    home.rt.Advance(0.1);
    ASSERT_EQ(notifications.Pending().size(), 1u);
    EXPECT_EQ(notifications.Pending()[0].notification.Title, "Get back to the game!");
}

}  // namespace
