/*
 * Starts matches from a loaded home scene and follows them through the scene change. The fixture
 * registers a nearly empty match scene, so its tests look only at the settings left in the shared
 * game state. The autoplay tests build the real scene on a checked board, add a player that acts
 * for the user, and run game time until the match ends, is left and resumed, or gets past its
 * opening ad. After a start they step the runtime before looking at the new scene.
 */
#include <gtest/gtest.h>

#include "QuickStart.hpp"
#include "harness/MatchRunner.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/ads/AdScreen.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/online/PushedRooms.hpp"
#include "services/InMemoryAdSource.hpp"

namespace {

using quartet::GameSetting;
using Side = GameSetting::SideSetting;

// Opens the home screen of `rt`, whose match scenes are the real one with the autoplayer.
void OpenHomeWithAutoplay(engine::Runtime& rt) {
    std::string error;
    const auto board = quartet::LoadCheckedBoard(quartet::BoardData::DefaultPath(), error);
    // A failed assertion returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(board) << error;
    rt.RegisterScene("Home", quartet::BuildHomeScene);
    // The board is copied into the builder, which runs when a match is started, after this
    // function and its local board are gone.
    rt.RegisterScene("GameScene", [board = *board](engine::Runtime& r) {
        quartet::BuildGameScene(r, board, {});
        quartet::app::AddAutoplayer(r);
    });
    rt.LoadSceneNow("Home");
}

// The match scene here is one bare object, so no match is played that could change the settings
// before they are read.
struct QuickStartTest : ::testing::Test {
    engine::Runtime rt;
    quartet::GameState& game() { return quartet::GameState::Of(rt); }
    void SetUp() override {
        rt.RegisterScene("Home", quartet::BuildHomeScene);
        rt.RegisterScene("GameScene", [](engine::Runtime& r) { r.CreateObject("GameComponents"); });
        rt.LoadSceneNow("Home");
    }
};

}  // namespace

TEST_F(QuickStartTest, StartsTheMatchTheHomeScreenWouldSetUp) {
    ASSERT_TRUE(quartet::app::StartFromHome(rt, "computer", 3, "blue"));
    rt.Frame();
    EXPECT_EQ(rt.sceneName(), "GameScene");
    EXPECT_TRUE(game().gameSetting.newGame);
    EXPECT_EQ(game().gameSetting.mode, GameSetting::COMPUTER);
    EXPECT_EQ(game().gameSetting.thisUserColor, "blue");
    EXPECT_EQ(game().diceController.turn, "blue");
    EXPECT_EQ(game().gameSetting.GetNumOfPlayers(), 3);
    // Three players with blue chosen means blue, green and yellow; the count of 3 above leaves no
    // room for a fourth side.
    for (const char* c : {"blue", "green", "yellow"})
        EXPECT_TRUE(game().gameSetting.playingMap[c]) << c;
    EXPECT_EQ(game().gameSetting.sideSetting.modeMap["blue"], Side::LOCAL);
    EXPECT_EQ(game().gameSetting.sideSetting.modeMap["green"], Side::AUTO);
}

TEST_F(QuickStartTest, PassAndPlayGivesEverySideToThisDevice) {
    ASSERT_TRUE(quartet::app::StartFromHome(rt, "local", 4, ""));
    rt.Frame();
    EXPECT_EQ(game().gameSetting.mode, GameSetting::LOCAL);
    EXPECT_EQ(game().gameSetting.GetNumOfPlayers(), 4);
    for (const std::string& c : GameSetting::colors)
        EXPECT_EQ(game().gameSetting.sideSetting.modeMap[c], Side::LOCAL) << c;
}

TEST_F(QuickStartTest, WithoutTheHomeScreenNothingStarts) {
    // Loading the match scene takes the place of the home scene the fixture opened, so there is
    // nothing to start from and the call returns false.
    rt.LoadSceneNow("GameScene");
    EXPECT_FALSE(quartet::app::StartFromHome(rt, "computer", 2, "red"));
}

TEST(AutoplayTest, TheAutoplayerFinishesAMatchAndLeavesTheUsersSideToTheUser) {
    engine::Runtime rt;
    auto game = [&rt]() -> quartet::GameState& { return quartet::GameState::Of(rt); };
    // A fixed seed keeps the throws, and with them the length of the match, repeatable.
    rt.random().Seed(3);
    ASSERT_NO_FATAL_FAILURE(OpenHomeWithAutoplay(rt));
    ASSERT_TRUE(quartet::app::StartFromHome(rt, "computer", 2, "red"));
    rt.Advance(1);
    ASSERT_EQ(rt.sceneName(), "GameScene");
    ASSERT_TRUE(game().gameController.onGame);
    // The limit is 4 * 3600 = 14400 seconds of game time; a match that stalls fails here instead
    // of running forever.
    EXPECT_TRUE(rt.RunUntil([&] { return !game().gameController.onGame; }, 4 * 3600));
    EXPECT_EQ(game().gameSetting.rankingList.size(), 2u);
    // The autoplayer acts for red without turning it into an AUTO side.
    EXPECT_EQ(game().gameSetting.sideSetting.modeMap["red"], Side::LOCAL);
}

TEST(AutoplayTest, AMatchLeftForTheHomeScreenResumesFromItsCardWithEveryPieceInPlace) {
    engine::Runtime rt;
    auto game = [&rt]() -> quartet::GameState& { return quartet::GameState::Of(rt); };
    rt.random().Seed(9);
    std::string error;
    const auto board = quartet::LoadCheckedBoard(quartet::BoardData::DefaultPath(), error);
    ASSERT_TRUE(board) << error;
    // The scene builder captures this by reference, so one registration serves both the played
    // match and the resumed one.
    bool autoplay = true;
    rt.RegisterScene("Home", quartet::BuildHomeScene);
    rt.RegisterScene("GameScene", [&](engine::Runtime& r) {
        quartet::BuildGameScene(r, *board, {});
        if (autoplay) quartet::app::AddAutoplayer(r);
    });
    rt.LoadSceneNow("Home");
    ASSERT_TRUE(quartet::app::StartFromHome(rt, "computer", 3, "green"));
    rt.Advance(90);
    ASSERT_TRUE(rt.settings().HasKey("gameData0"));

    // Cleared before the match scene is built again: an autoplayer in the resumed match could move
    // pieces away from their saved cells before they are compared.
    autoplay = false;
    rt.LoadScene("Home");
    rt.Frame();
    engine::Object* card = rt.Find("ActiveGameCard");
    ASSERT_NE(card, nullptr);
    rt.TapObject(*card);
    rt.Frame();
    ASSERT_EQ(rt.sceneName(), "GameScene");
    ASSERT_TRUE(game().gameSetting.currentGameData);
    const quartet::GameData saved = *game().gameSetting.currentGameData;
    quartet::GameController* gc = nullptr;
    // The roots are searched in order and the first controller found is kept.
    for (engine::Object* root : rt.Roots())
        if (!gc) gc = root->GetComponentInChildren<quartet::GameController>();
    ASSERT_TRUE(gc && gc->grid);
    int pieces = 0;
    for (const auto& [colour, side] : saved.sides)
        for (const auto& [name, piece] : side.pieces) {
            // A saved cellIndex is the position of a child of the grid, and the piece must hang
            // somewhere below that cell under its saved name.
            engine::Object& cell = gc->grid->GetChild(std::size_t(piece.cellIndex));
            EXPECT_NE(cell.FindInChildren(name), nullptr) << name << " at " << piece.cellIndex;
            ++pieces;
        }
    // Three sides of four pieces make 12. The count also keeps an empty save from passing with
    // nothing compared.
    EXPECT_EQ(pieces, 12);
    EXPECT_EQ(game().gameSetting.sideSetting.modeMap["green"], Side::LOCAL);
}

TEST(AutoplayTest, TheAutoplayerClosesTheInterstitialOfAMatchStartOnceItMayAndNotBefore) {
    engine::Runtime rt;
    auto& game = quartet::GameState::Of(rt);
    quartet::WorldServices services;
    services.advertising = std::make_shared<services::Advertising>(
        std::make_shared<services::InMemoryAdSource>(rt.mainThread()));
    // The services are put in place before a scene is built, so the home and match scenes both run
    // with the in-memory ads.
    game::online::UseServices(game, services);
    ASSERT_NO_FATAL_FAILURE(OpenHomeWithAutoplay(rt));
    rt.Advance(0.1);  // the ads are loaded
    ASSERT_TRUE(quartet::app::StartFromHome(rt, "computer", 2, "red"));
    rt.Frame();
    rt.Frame();
    auto* screen = rt.Find("AdDisplayer")->GetComponent<quartet::AdScreen>();
    ASSERT_TRUE(screen->Showing()) << "the first match opens with an ad not yet closable";
    quartet::DiceController* red = quartet::FindGameController(rt)->GetDice("red");

    // Counting starts two frames after the ad opened, so five seconds on screen read here as about
    // 4.97 at 60 frames a second. The 60-second bound ends the loop if the ad is never closed.
    double shown = 0;
    int closableFrames = 0;
    while (screen->Showing() && shown < 60) {
        // The flag adds 0 or 1, so this counts the frames in which the button was available; the
        // autoplayer has one such frame to use it.
        closableFrames += screen->closeButton->activeInHierarchy();
        ASSERT_LE(closableFrames, 1) << "the ad stayed once its close button showed";
        ASSERT_EQ(red->outcome, 0) << "the die behind the ad was thrown";
        rt.Frame();
        shown += rt.time().unscaledDeltaTime;
    }
    EXPECT_FALSE(screen->Showing());
    // The ad was opened two frames before the count began.
    EXPECT_GE(shown, 5.0 - 2.0 / 60) << "closed before its close button showed";
    EXPECT_TRUE(rt.RunUntil([&] { return red->outcome > 0; }, 10)) << "and the match goes on";
}
