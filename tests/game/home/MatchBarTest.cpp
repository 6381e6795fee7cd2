#include <gtest/gtest.h>

#include "HomeTestKit.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/MatchButtons.hpp"

namespace {

using quartet::GameSetting;

// The home screen and the real match scene with its buttons added.
struct MatchBarTest : ::testing::Test {
    hometest::HomeRuntime home;
    std::optional<quartet::BoardData> board;

    void SetUp() override {
        std::string error;
        board = quartet::LoadCheckedBoard(quartet::BoardData::DefaultPath(), error);
        ASSERT_TRUE(board) << error;
        home.rt.RegisterScene("GameScene", [this](engine::Runtime& r) {
            quartet::BuildGameScene(r, *board, {});
            quartet::AddMatchButtons(r);
        });
    }
    void TearDown() override { quartet::GameController::onGame = false; }
    void StartMatch(const char* modeButton) {
        home.OpenHome();
        home.TapAndSettle(modeButton);
        home.rt.Tap("PlayBtn");
        home.rt.Advance(0.5);
        ASSERT_EQ(home.rt.sceneName(), "GameScene");
    }
    quartet::GameController& Controller() {
        for (engine::Object* root : home.rt.Roots())
            if (auto* gc = root->GetComponentInChildren<quartet::GameController>()) return *gc;
        throw std::runtime_error("no match controller");
    }
    void Press(engine::Key key) {
        home.rt.input().keysDown.insert(key);
        home.rt.Frame();
        home.rt.input().keysDown.clear();
    }
    void PressEscape() {
        home.rt.input().keysDown.insert(engine::Key::Escape);
        home.rt.Advance(0.5);
    }
};

}  // namespace

TEST_F(MatchBarTest, TheHomeButtonReturnsToTheHomeScreen) {
    StartMatch("ComputerBtn");
    ASSERT_NE(home.rt.Tap("HomeBtn"), nullptr);
    home.rt.Frame();
    EXPECT_EQ(home.rt.sceneName(), "Home");
}

TEST_F(MatchBarTest, AddingOrRemovingASideIsOfferedInPassAndPlayOnly) {
    StartMatch("ComputerBtn");
    EXPECT_EQ(home.rt.Find("AddSideBtn"), nullptr);
    StartMatch("LocalBtn");
    ASSERT_NE(home.rt.Tap("AddSideBtn"), nullptr);
    home.rt.Frame();
    EXPECT_NE(home.rt.Find("AddPlayerWindow"), nullptr);
}

TEST_F(MatchBarTest, TheSettingsWindowOpensOverTheBoardAndEscapeClosesItThenGoesHome) {
    StartMatch("ComputerBtn");
    home.TapAndSettle("MatchSettingsBtn");
    ASSERT_NE(home.rt.Find("SettingsWindow"), nullptr);
    ASSERT_NE(home.rt.Tap("PrisonRule"), nullptr) << "the window takes taps over the board";
    home.rt.Frame();
    EXPECT_EQ(home.rt.settings().GetInt("rule"), GameSetting::PRISON_RULE);
    PressEscape();
    EXPECT_EQ(home.rt.Find("SettingsWindow"), nullptr);
    EXPECT_EQ(home.rt.sceneName(), "GameScene");
    PressEscape();
    EXPECT_EQ(home.rt.sceneName(), "Home");
}

TEST_F(MatchBarTest, SpaceOrEnterThrowsTheDieOfTheSideOnTurnUnlessAWindowIsOpen) {
    for (engine::Key key : {engine::Key::Space, engine::Key::Enter}) {
        StartMatch("LocalBtn");
        quartet::DiceController* dice = Controller().GetDice(quartet::DiceController::turn);
        ASSERT_NE(dice, nullptr);
        home.TapAndSettle("MatchSettingsBtn");
        Press(key);
        EXPECT_EQ(dice->GetOutcome(), 0) << "the settings window is over the board";
        PressEscape();
        Press(key);
        EXPECT_GT(dice->GetOutcome(), 0);
    }
}

TEST_F(MatchBarTest, KeysNeverThrowForTheComputer) {
    StartMatch("ComputerBtn");
    quartet::DiceController* computer = Controller().GetDice("red");
    ASSERT_NE(computer, nullptr);
    quartet::DiceController::turn = "red";
    Press(engine::Key::Space);
    EXPECT_EQ(computer->GetOutcome(), 0);
}
