/*
 * Plays the real match scene without a display and checks the buttons, windows, keys and ranking
 * around the board. The fixture puts the real scene in place of the marker one, and StartMatch
 * then goes through the home screen as a player would. Tests act through taps and key presses, but
 * write into the shared game state or set a die's outcome where they need a certain turn, result
 * or throw. Results show in the scene's objects, the stored settings and that same game state,
 * after enough frames have run for windows, signals and walks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "HomeTestKit.hpp"
#include "engine/FocusNavigator.hpp"
#include "engine/Graphics.hpp"
#include "engine/Widgets.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/MatchButtons.hpp"
#include "game/scenes/ShapeMarks.hpp"

namespace {

using quartet::GameSetting;

// The home screen and the real match scene with its buttons added.
struct MatchBarTest : ::testing::Test {
    hometest::HomeRuntime home;

    // This has to come before the first match is started, as a scene is built by the builder
    // registered under its name at that time. A refused board stops the test here with the reason.
    void SetUp() override {
        const auto refused = home.UseRealMatchScene(true);
        ASSERT_FALSE(refused) << *refused;
    }
    // Can be called again within a test: it returns to the home screen first, so a new match
    // replaces the running one. A failed ASSERT leaves only this helper, not the test that called
    // it.
    void StartMatch(const char* modeButton) {
        home.OpenHome();
        home.TapAndSettle(modeButton);
        home.rt.Tap("PlayBtn");
        home.rt.Advance(0.5);
        ASSERT_EQ(home.rt.sceneName(), "GameScene");
    }
    // Searches the roots of the current scene on each call. The controller belongs to that scene,
    // so a reference must not be kept across another StartMatch.
    quartet::GameController& Controller() {
        for (engine::Object* root : home.rt.Roots())
            if (auto* gc = root->GetComponentInChildren<quartet::GameController>()) return *gc;
        throw std::runtime_error("no match controller");
    }
    // The key is down for exactly one frame. Clearing the set afterwards keeps the next frame from
    // seeing the same press again, which matters where presses are counted, as with Tab.
    void Press(engine::Key key) {
        home.rt.input().keysDown.insert(key);
        home.rt.Frame();
        home.rt.input().keysDown.clear();
    }
    // Runs half a second instead of the single frame of Press, so that a closing window or a
    // change of scene is finished when the test looks.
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
    // Its changes are made as they are tapped, so its one button says so.
    engine::Object* done = home.Get("AddPlayerWindow").Find("Cancel/Text");
    // The path leads from the window to its button's label. The object is named "Cancel", while
    // the player reads another word on it.
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->GetComponent<engine::Text>()->text, "Done");
}

TEST_F(MatchBarTest, ThePrisonRuleIsNamedInTheNewMatchWindowAndOverItsBoard) {
    struct Case {
        int rule;
        const char* modeButton;
        bool named;
    };
    for (const Case& c : {Case{GameSetting::CLASSIC_RULE, "ComputerBtn", false},
                          Case{GameSetting::PRISON_RULE, "ComputerBtn", true},
                          Case{GameSetting::PRISON_RULE, "LocalBtn", true}}) {
        SCOPED_TRACE(std::string(c.modeButton) + " rule " + std::to_string(c.rule));
        home.OpenHome();
        // Set before the mode button is tapped, because the note is read from the window which
        // that tap opens.
        home.game().gameSetting.gameRule = c.rule;
        home.TapAndSettle(c.modeButton);
        const std::string note = home.Get("RuleNote").GetComponent<engine::Text>()->text;
        // Compares two booleans, so the classic case also proves that the note does not mention
        // the rule.
        EXPECT_EQ(note.find("Prison rule") != std::string::npos, c.named) << note;
        home.rt.Tap("PlayBtn");
        home.rt.Advance(0.5);
        ASSERT_EQ(home.rt.sceneName(), "GameScene");
        EXPECT_EQ(home.rt.Find("RuleBadge") != nullptr, c.named);
    }
}

TEST_F(MatchBarTest, TheSettingsWindowOpensOverTheBoardAndEscapeClosesItThenGoesHome) {
    StartMatch("ComputerBtn");
    home.TapAndSettle("MatchSettingsBtn");
    ASSERT_NE(home.rt.Find("SettingsWindow"), nullptr);
    ASSERT_NE(home.rt.Tap("PrisonRule"), nullptr) << "the window takes taps over the board";
    home.rt.Frame();
    // The tap has to reach the stored settings, not just the look of the window.
    EXPECT_EQ(home.rt.settings().GetInt("rule"), GameSetting::PRISON_RULE);
    PressEscape();
    EXPECT_EQ(home.rt.Find("SettingsWindow"), nullptr);
    EXPECT_EQ(home.rt.sceneName(), "GameScene");
    // With no window left to close, the second Escape leaves the match.
    PressEscape();
    EXPECT_EQ(home.rt.sceneName(), "Home");
}

TEST_F(MatchBarTest, SpaceOrEnterThrowsTheDieOfTheSideOnTurnUnlessAWindowIsOpen) {
    // Each key gets a match of its own, so that the die starts without an outcome. Outcome 0 means
    // not thrown, as the faces begin at 1.
    for (engine::Key key : {engine::Key::Space, engine::Key::Enter}) {
        StartMatch("LocalBtn");
        quartet::DiceController* dice = Controller().GetDice(home.game().diceController.turn);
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
    // Red is the computer's side in this mode. The turn is handed to it directly, so the key
    // arrives while the computer's die is the one to be thrown.
    home.game().diceController.turn = "red";
    Press(engine::Key::Space);
    EXPECT_EQ(computer->GetOutcome(), 0);
}

// Each row of the ranking names who played, as their panel does.
TEST_F(MatchBarTest, TheRankingNamesThePlayers) {
    struct Case {
        const char* modeButton;
        std::vector<std::string> ranking, names;
    };
    for (const Case& c : {Case{"ComputerBtn", {"yellow", "red"}, {"You", "Computer"}},
                          Case{"LocalBtn", {"red", "yellow"}, {"Red", "Yellow"}}}) {
        SCOPED_TRACE(c.modeButton);
        StartMatch(c.modeButton);
        // The list holds colours in finishing order. Against the computer, yellow must be shown as
        // "You" and red as "Computer"; in pass-and-play the colour names stand.
        home.game().gameSetting.rankingList = c.ranking;
        Controller().ShowRanking();
        std::vector<std::string> shown;
        // Walks the popup depth first, so the names come out in the order of the rows. Rows that
        // are switched off are left out, and std::function is what lets the lambda call itself.
        std::function<void(engine::Object&)> collect = [&](engine::Object& o) {
            if (o.name() == "Rank row" && o.activeSelf())
                shown.push_back(o.Find("Colour")->GetComponent<engine::Text>()->text);
            for (const auto& child : o.children()) collect(*child);
        };
        for (engine::Object* root : home.rt.Roots())
            if (root->name() == "RankingPopup") collect(*root);
        EXPECT_EQ(shown, c.names);
    }
}

TEST_F(MatchBarTest, TheRankingOffersANewMatchWithTheSameSidesAndMode) {
    StartMatch("LocalBtn");  // pass-and-play: yellow and red
    // Brings the match to its end by hand: both sides ranked, the game stopped and nobody on turn.
    // The popup is then switched on directly so that its button can take a tap.
    home.game().gameSetting.rankingList = {"red", "yellow"};
    home.game().gameController.onGame = false;
    home.game().diceController.turn = "";
    for (engine::Object* root : home.rt.Roots())
        if (root->name() == "RankingPopup") root->SetActive(true);
    ASSERT_NE(home.rt.Tap("PlayAgain"), nullptr);
    home.rt.Advance(0.5);
    EXPECT_EQ(home.rt.sceneName(), "GameScene");
    EXPECT_TRUE(home.game().gameSetting.rankingList.empty());
    EXPECT_EQ(home.game().gameSetting.mode, GameSetting::LOCAL);
    EXPECT_TRUE(home.game().gameSetting.IsPlaying("red") && home.game().gameSetting.IsPlaying("yellow"));
    EXPECT_FALSE(home.game().gameSetting.IsPlaying("green") || home.game().gameSetting.IsPlaying("blue"));
    EXPECT_EQ(home.game().diceController.turn, "yellow");
    EXPECT_TRUE(home.game().gameController.onGame);
    // Holds when there is no current match data, or when its ranking is empty. It fails only if
    // the finished match's ranking is carried into the new one.
    EXPECT_FALSE(home.game().gameSetting.currentGameData.has_value() &&
                 !home.game().gameSetting.currentGameData->ranking.empty());
}

TEST_F(MatchBarTest, SidePanelsNameTheirPlayers) {
    StartMatch("ComputerBtn");  // the user plays yellow against red
    EXPECT_EQ(home.Get("Panel yellow").Find("Profile/Shadow/Name")->GetComponent<engine::Text>()->text,
              "You");
    EXPECT_EQ(home.Get("Panel red").Find("Profile/Shadow/Name")->GetComponent<engine::Text>()->text,
              "Computer");
    StartMatch("LocalBtn");
    EXPECT_EQ(home.Get("Panel red").Find("Profile/Shadow/Name")->GetComponent<engine::Text>()->text,
              "Red");
}

TEST_F(MatchBarTest, TheRulesAndStatisticsOpenOverTheMatchAndEscapeClosesThem) {
    StartMatch("ComputerBtn");
    for (const char* button : {"MatchRulesBtn", "MatchStatsBtn"}) {
        home.TapAndSettle(button);
        // Either window satisfies this, so the check is that the button opened one of the two, not
        // which.
        EXPECT_TRUE(home.rt.Find("RulesWindow") || home.rt.Find("StatsWindow")) << button;
        PressEscape();
        EXPECT_EQ(home.rt.sceneName(), "GameScene") << "Escape closes the window first";
        EXPECT_FALSE(home.rt.Find("RulesWindow") || home.rt.Find("StatsWindow")) << button;
    }
}

TEST_F(MatchBarTest, TheShapeMarksSwitchShowsAndHidesTheMarksAtOnce) {
    StartMatch("LocalBtn");
    const char* colours[] = {"red", "green", "yellow", "blue"};
    // How many of the colour's pieces and cells show its mark.
    const auto marked = [&](const char* colour) {
        // A marked piece or cell is known by its sprite's name, which ends in a dash and the
        // colour's mark. Each match adds 1 to the count.
        const std::string suffix = "-" + quartet::ShapeMarks::MarkOf(colour);
        int count = 0;
        for (engine::Object* o : home.rt.FindAllWithTag(colour))
            if (auto* image = o->GetComponent<engine::Image>())
                count += image->sprite.ends_with(suffix);
        return count;
    };
    for (const char* colour : colours) ASSERT_GT(marked(colour), 0) << colour << " at the start";
    home.TapAndSettle("MatchSettingsBtn");
    // The marks are on at the start, so the first tap switches them off, the second on and the
    // third off again.
    for (bool on : {false, true, false}) {
        ASSERT_NE(home.rt.Tap("MarksToggle"), nullptr);
        home.rt.Frame();  // the window writes the setting in the frame of the tap
        for (const char* colour : colours)
            EXPECT_EQ(marked(colour) > 0, on) << colour << " switched " << (on ? "on" : "off");
    }
    // Written by anything else, the setting shows before the next frame.
    home.rt.settings().DeleteKey(quartet::ShapeMarks::KEY);
    for (const char* colour : colours) EXPECT_GT(marked(colour), 0) << colour;
    home.rt.settings().SetInt(quartet::ShapeMarks::KEY, 1);
    for (const char* colour : colours) EXPECT_EQ(marked(colour), 0) << colour;
}

namespace {

// The keyboard's focus of the scene shown.
engine::FocusNavigator& Focus(hometest::HomeRuntime& home) {
    return *home.Get("KeyboardFocus").GetComponent<engine::FocusNavigator>();
}

// Presses Tab until the focus rests on `target`; false when a round never reaches it.
bool TabTo(MatchBarTest& test, hometest::HomeRuntime& home, const engine::Object& target) {
    // Allows one press more than there are candidates, enough for a full round wherever the focus
    // starts, even from none. The count is read anew each time, since the candidates change with
    // the match. The target is compared by address, as names can repeat.
    for (std::size_t i = 0; i <= Focus(home).Candidates().size(); ++i) {
        test.Press(engine::Key::Tab);
        if (Focus(home).focused() && &Focus(home).focused()->object() == &target) return true;
    }
    return false;
}

}  // namespace

TEST_F(MatchBarTest, TabReachesTheButtonsAndTheDieOnTurnAndEnterTapsTheFocusedOne) {
    StartMatch("LocalBtn");
    quartet::DiceController* dice = Controller().GetDice(home.game().diceController.turn);
    ASSERT_NE(dice, nullptr);
    std::vector<std::string> reached;
    int cells = 0;
    // Collects the names within the focus's reach and counts the board cells among them; the
    // comparison adds 1 for an object with a SquareController.
    for (engine::Selectable* widget : Focus(home).Candidates()) {
        reached.push_back(widget->object().name());
        cells += widget->object().GetComponent<quartet::SquareController>() != nullptr;
    }
    for (const char* name : {"HomeBtn", "MatchRulesBtn", "MatchStatsBtn", "MatchSettingsBtn"})
        EXPECT_NE(std::find(reached.begin(), reached.end(), name), reached.end()) << name;
    EXPECT_EQ(cells, 0) << "no cell signals before a throw";

    ASSERT_TRUE(TabTo(*this, home, dice->object()));
    EXPECT_TRUE(home.Get("FocusRing").activeSelf()) << "the ring shows";
    EXPECT_EQ(home.Get("FocusRing").position().x, dice->object().position().x);
    Press(engine::Key::Enter);
    EXPECT_GT(dice->GetOutcome(), 0) << "Enter throws the focused die";

    // Enter also throws the die when nothing is focused, so this shows that a focused button gets
    // the key for itself.
    ASSERT_TRUE(TabTo(*this, home, home.Get("MatchSettingsBtn")));
    Press(engine::Key::Enter);
    home.rt.Advance(0.5);
    EXPECT_NE(home.rt.Find("SettingsWindow"), nullptr) << "Enter opens the focused window";
}

TEST_F(MatchBarTest, ACellSignallingAMovablePieceTakesTheFocusAndEnterMovesThePiece) {
    StartMatch("LocalBtn");
    const std::string turn = home.game().diceController.turn;
    quartet::DiceController* dice = Controller().GetDice(turn);
    ASSERT_NE(dice, nullptr);
    engine::Object* yard = nullptr;
    // The colour's tag is on cells as well as pieces, hence the check for a PieceController.
    // Before the first move the pieces are children of their yard, so any piece's parent will do.
    for (engine::Object* piece : home.rt.FindAllWithTag(turn))
        if (piece->GetComponent<quartet::PieceController>()) yard = piece->parent();
    ASSERT_NE(yard, nullptr);
    const std::size_t before = yard->childCount();
    // Sets a six instead of throwing, because a five or a six is what lets a piece out of the
    // yard.
    dice->SetOutcome(6);
    home.rt.Advance(1.5);  // the cell starts signalling a second after it has a movable piece
    ASSERT_TRUE(yard->GetComponent<quartet::SquareController>()->signaling);
    ASSERT_TRUE(TabTo(*this, home, *yard)) << "the signalling cell is in the focus's round";
    Press(engine::Key::Enter);
    home.rt.Advance(1);
    // A piece is a child of the cell it stands on, so one child fewer means that one piece has
    // gone.
    EXPECT_EQ(yard->childCount(), before - 1) << "a piece left the yard";
    // Gives the walk time to end and the signal time to stop before the focus's candidates are
    // read again.
    home.rt.Advance(2);
    EXPECT_FALSE(yard->GetComponent<quartet::SquareController>()->signaling);
    for (engine::Selectable* widget : Focus(home).Candidates())
        EXPECT_NE(&widget->object(), yard) << "a cell that stopped signalling is out of reach";
}

// A player here holding a throw with a piece to choose is asked to tap one, until it walks.
TEST_F(MatchBarTest, AThrowToUseAsksForAPieceUntilOneWalks) {
    StartMatch("LocalBtn");
    const std::string turn = home.game().diceController.turn;
    quartet::DiceController* dice = Controller().GetDice(turn);
    ASSERT_NE(dice, nullptr);
    home.rt.Advance(0.5);
    EXPECT_EQ(home.rt.Find("MoveHint"), nullptr) << "nothing to choose before the throw";
    dice->SetOutcome(6);
    // The hint is due within half a second of the throw, before the yard begins to signal.
    home.rt.Advance(0.5);
    ASSERT_NE(home.rt.Find("MoveHint"), nullptr);
    EXPECT_EQ(home.Get("MoveHint").Find("Text")->GetComponent<engine::Text>()->text,
              "Tap a glowing piece");
    engine::Object* yard = nullptr;
    for (engine::Object* piece : home.rt.FindAllWithTag(turn))
        if (piece->GetComponent<quartet::PieceController>()) yard = piece->parent();
    ASSERT_NE(yard, nullptr);
    // The yard takes the tap only for a piece that can move, so the test waits until two seconds
    // after the throw, past the one-second delay of the signal.
    home.rt.Advance(1.5);
    ASSERT_NE(home.rt.TapObject(*yard), nullptr);
    // Short on purpose: the hint has to go as the piece sets off, not when it arrives.
    home.rt.Advance(0.3);
    EXPECT_EQ(home.rt.Find("MoveHint"), nullptr) << "the piece walks";
}
