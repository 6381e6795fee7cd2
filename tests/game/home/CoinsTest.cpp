#include <gtest/gtest.h>

#include "HomeTestKit.hpp"
#include "engine/Graphics.hpp"
#include "game/StoreController.hpp"

namespace {

using quartet::StoreController;

struct CoinsTest : ::testing::Test {
    hometest::HomeRuntime home;
    std::string Shown() { return home.Get("CoinsText").GetComponent<engine::Text>()->text; }
};

}  // namespace

TEST_F(CoinsTest, AFreshInstallShowsOneHundredCoins) {
    home.OpenHome();
    EXPECT_EQ(home.game().storeController.coins, 100);
    EXPECT_EQ(Shown(), "100");
    // The 100 is a default given on reading, so the key must still be absent after it was shown.
    EXPECT_FALSE(home.rt.settings().HasKey("coins")) << "reading writes nothing";
}

TEST_F(CoinsTest, TheStoredBalanceIsReloadedAndANegativeOneIsReset) {
    struct Case {
        int stored;
        int shown;
        int storedAfter;
    };
    // A balance of 0 is valid and stays, while -30 is raised to 0 both on screen and in the store.
    for (const Case& c : {Case{250, 250, 250}, Case{0, 0, 0}, Case{-30, 0, 0}}) {
        home.rt.settings().SetInt("coins", c.stored);
        home.OpenHome();
        EXPECT_EQ(Shown(), std::to_string(c.shown)) << c.stored;
        EXPECT_EQ(home.rt.settings().GetInt("coins"), c.storedAfter) << c.stored;
    }
}

TEST_F(CoinsTest, SpendingWritesTheNewTotalAtOnce) {
    home.rt.settings().SetInt("coins", 50);
    home.OpenHome();
    StoreController::AddCoins(home.rt, -50);
    EXPECT_EQ(home.game().storeController.coins, 0);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(home.rt.settings().GetInt("coins", -1), 0);
    home.rt.Frame();
    EXPECT_EQ(Shown(), "0");
}

TEST_F(CoinsTest, ARewardIsStoredAtOnceAndCountsUpByFiveAFrame) {
    home.OpenHome();
    auto& store = *home.Get("Coins").GetComponent<StoreController>();
    store.StartSequence(StoreController::AddCoinsCountUp(home.rt, 100));
    EXPECT_EQ(home.rt.settings().GetInt("coins"), 200);
    // The first step of 5 is taken as the sequence starts, so the balance is 105 before any frame
    // has run.
    EXPECT_EQ(home.game().storeController.coins, 105);
    home.rt.Frame();
    int frames = 0;
    int shown = std::stoi(Shown());
    // The frame limit ends the loop if the count stalls. It starts with 105 on screen, which
    // leaves (200 - 105) / 5 = 19 frames.
    while (shown < 200 && frames < 100) {
        home.rt.Frame();
        ++frames;
        EXPECT_EQ(std::stoi(Shown()) - shown, 5);
        shown = std::stoi(Shown());
    }
    EXPECT_EQ(frames, 19) << "100 coins in steps of 5 over 20 frames";
    home.rt.Advance(0.5);
    EXPECT_EQ(home.game().storeController.coins, 200);
    EXPECT_EQ(Shown(), "200");
}

// 7 is not a multiple of 5: the steps are 5 and 2, and a full second step would end on 110.
TEST_F(CoinsTest, ACountUpEndsOnTheStoredTotalWhateverTheAmount) {
    home.OpenHome();
    auto& store = *home.Get("Coins").GetComponent<StoreController>();
    store.StartSequence(StoreController::AddCoinsCountUp(home.rt, 7));
    home.rt.Advance(0.5);
    EXPECT_EQ(home.rt.settings().GetInt("coins"), 107);
    EXPECT_EQ(home.game().storeController.coins, 107) << "the last step adds only what is left";
}

TEST_F(CoinsTest, ACountUpCutShortByASceneChangeIsRestoredByTheNextHomeScreen) {
    home.OpenHome();
    auto& store = *home.Get("Coins").GetComponent<StoreController>();
    store.StartSequence(StoreController::AddCoinsCountUp(home.rt, 100));
    home.rt.Frame();
    // Opens the screen while the count is still far from 200, so the balance has to come from the
    // store.
    home.OpenHome();
    EXPECT_EQ(home.game().storeController.coins, 200);
    EXPECT_EQ(Shown(), "200");
}

TEST_F(CoinsTest, SpendingNeverTakesTheBalanceBelowZero) {
    home.rt.settings().SetInt("coins", 30);
    home.OpenHome();
    StoreController::AddCoins(home.rt, -50);
    EXPECT_EQ(home.game().storeController.coins, 0);
    EXPECT_EQ(home.rt.settings().GetInt("coins", -1), 0);
}
