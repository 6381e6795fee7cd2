#include <gtest/gtest.h>

#include "QuickStart.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/HomeScene.hpp"

namespace {

using quartet::GameSetting;
using Side = GameSetting::SideSetting;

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
    rt.LoadSceneNow("GameScene");
    EXPECT_FALSE(quartet::app::StartFromHome(rt, "computer", 2, "red"));
}

TEST(AutoplayTest, TheAutoplayerFinishesAMatchAndLeavesTheUsersSideToTheUser) {
    engine::Runtime rt;
    auto game = [&rt]() -> quartet::GameState& { return quartet::GameState::Of(rt); };
    rt.random().Seed(3);
    std::string error;
    const auto board = quartet::LoadCheckedBoard(quartet::BoardData::DefaultPath(), error);
    ASSERT_TRUE(board) << error;
    rt.RegisterScene("Home", quartet::BuildHomeScene);
    rt.RegisterScene("GameScene", [&](engine::Runtime& r) {
        quartet::BuildGameScene(r, *board, {});
        quartet::app::AddAutoplayer(r);
    });
    rt.LoadSceneNow("Home");
    ASSERT_TRUE(quartet::app::StartFromHome(rt, "computer", 2, "red"));
    rt.Advance(1);
    ASSERT_EQ(rt.sceneName(), "GameScene");
    ASSERT_TRUE(game().gameController.onGame);
    EXPECT_TRUE(rt.RunUntil([&] { return !game().gameController.onGame; }, 4 * 3600));
    EXPECT_EQ(game().gameSetting.rankingList.size(), 2u);
    EXPECT_EQ(game().gameSetting.sideSetting.modeMap["red"], Side::LOCAL);
}

TEST(AutoplayTest, AMatchLeftForTheHomeScreenResumesFromItsCardWithEveryPieceInPlace) {
    engine::Runtime rt;
    auto game = [&rt]() -> quartet::GameState& { return quartet::GameState::Of(rt); };
    rt.random().Seed(9);
    std::string error;
    const auto board = quartet::LoadCheckedBoard(quartet::BoardData::DefaultPath(), error);
    ASSERT_TRUE(board) << error;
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
    for (engine::Object* root : rt.Roots())
        if (!gc) gc = root->GetComponentInChildren<quartet::GameController>();
    ASSERT_TRUE(gc && gc->grid);
    int pieces = 0;
    for (const auto& [colour, side] : saved.dM)
        for (const auto& [name, piece] : side.pM) {
            engine::Object& cell = gc->grid->GetChild(std::size_t(piece.pI));
            EXPECT_NE(cell.FindInChildren(name), nullptr) << name << " at " << piece.pI;
            ++pieces;
        }
    EXPECT_EQ(pieces, 12);
    EXPECT_EQ(game().gameSetting.sideSetting.modeMap["green"], Side::LOCAL);
}
