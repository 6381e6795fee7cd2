/*
 * Works the home screen's buttons the way a player would and checks the settings that a match then
 * starts from. The windows need time to open and close, so taps on them are followed by a wait,
 * and a scene change needs one more frame. The fixture opens the screen once for each test. Tests
 * that prepare earlier state open it again, because opening is what resets that state.
 */
#include <gtest/gtest.h>

#include <map>

#include "HomeTestKit.hpp"
#include "engine/Graphics.hpp"
#include "engine/Widgets.hpp"
#include "game/home/HomeController.hpp"
#include "game/home/Toast.hpp"

namespace {

using quartet::GameSetting;
using Side = GameSetting::SideSetting;
constexpr int AUTO = Side::AUTO, LOCAL = Side::LOCAL;

struct HomeSetupTest : ::testing::Test {
    hometest::HomeRuntime home;
    void SetUp() override { home.OpenHome(); }

    /// Chooses a mode, a player count and (against the computer) a colour, then Play.
    void SetUpMatch(const char* modeButton, const char* players, const char* colourToggle) {
        home.TapAndSettle(modeButton);
        // A failed assertion in this helper leaves only the helper. The calling test goes on and
        // fails at its own checks.
        ASSERT_NE(home.rt.Tap(players), nullptr) << players;
        if (colourToggle) {
            ASSERT_NE(home.rt.Tap(colourToggle), nullptr) << colourToggle;
        }
        ASSERT_NE(home.rt.Tap("PlayBtn"), nullptr);
        home.rt.Frame();
    }
    // Copied into an ordered map so that all colours are compared in one expectation, including
    // any that should not be there.
    std::map<std::string, bool> Playing() {
        std::map<std::string, bool> m;
        for (auto& [c, on] : home.game().gameSetting.playingMap) m[c] = on;
        return m;
    }
    std::map<std::string, int> Drivers() {
        std::map<std::string, int> m;
        for (auto& [c, kind] : home.game().gameSetting.sideSetting.modeMap) m[c] = kind;
        return m;
    }
};

struct SetUpCase {
    const char* modeButton;
    const char* players;
    // Null for pass-and-play, whose window offers no colour to choose.
    const char* colourToggle;
    int mode;
    const char* user;
    std::map<std::string, bool> playing;
    std::map<std::string, int> drivers;
};

}  // namespace

TEST_F(HomeSetupTest, TheHomeScreenStartsWithEveryColourOutAndDrivenHere) {
    EXPECT_EQ(Playing(),
              (std::map<std::string, bool>{
                  {"red", false}, {"green", false}, {"yellow", false}, {"blue", false}}));
    EXPECT_EQ(Drivers(),
              (std::map<std::string, int>{
                  {"red", LOCAL}, {"green", LOCAL}, {"yellow", LOCAL}, {"blue", LOCAL}}));
}

// With two players the user's colour and the one two places on play, such as green and blue. With
// three, the colour right after the user's sits out: green for red, blue for yellow. Against the
// computer every colour but the user's is AUTO, even one that does not play, while in
// pass-and-play all are LOCAL and the user is yellow.
TEST_F(HomeSetupTest, ChoicesOnTheHomeScreenFillTheMatchSettingsAndOpenTheMatch) {
    const SetUpCase cases[] = {
        {"ComputerBtn",
         "2",
         "GreenToggle",
         GameSetting::COMPUTER,
         "green",
         {{"red", false}, {"green", true}, {"yellow", false}, {"blue", true}},
         {{"red", AUTO}, {"green", LOCAL}, {"yellow", AUTO}, {"blue", AUTO}}},
        {"ComputerBtn",
         "3",
         "RedToggle",
         GameSetting::COMPUTER,
         "red",
         {{"red", true}, {"green", false}, {"yellow", true}, {"blue", true}},
         {{"red", LOCAL}, {"green", AUTO}, {"yellow", AUTO}, {"blue", AUTO}}},
        {"ComputerBtn",
         "4",
         "BlueToggle",
         GameSetting::COMPUTER,
         "blue",
         {{"red", true}, {"green", true}, {"yellow", true}, {"blue", true}},
         {{"red", AUTO}, {"green", AUTO}, {"yellow", AUTO}, {"blue", LOCAL}}},
        {"LocalBtn",
         "3",
         nullptr,
         GameSetting::LOCAL,
         "yellow",
         {{"red", true}, {"green", true}, {"yellow", true}, {"blue", false}},
         {{"red", LOCAL}, {"green", LOCAL}, {"yellow", LOCAL}, {"blue", LOCAL}}},
        {"LocalBtn",
         "2",
         nullptr,
         GameSetting::LOCAL,
         "yellow",
         {{"red", true}, {"green", false}, {"yellow", true}, {"blue", false}},
         {{"red", LOCAL}, {"green", LOCAL}, {"yellow", LOCAL}, {"blue", LOCAL}}},
    };
    for (const SetUpCase& c : cases) {
        SCOPED_TRACE(std::string(c.modeButton) + " " + c.players);
        // Clears what the previous case chose, so no colour or driver can pass by being left over.
        home.game().gameSetting = {};
        home.game().diceController = {};
        // A leftover saved match is planted here, so the later check that none is present proves
        // that Play drops it.
        home.game().gameSetting.currentGameData = quartet::GameData{};
        home.OpenHome();
        SetUpMatch(c.modeButton, c.players, c.colourToggle);
        EXPECT_EQ(home.rt.sceneName(), "GameScene");
        EXPECT_TRUE(home.game().gameSetting.newGame);
        EXPECT_FALSE(home.game().gameSetting.currentGameData.has_value());
        EXPECT_EQ(home.game().gameSetting.mode, c.mode);
        EXPECT_EQ(home.game().gameSetting.thisUserColor, c.user);
        EXPECT_EQ(home.game().diceController.turn, c.user);
        EXPECT_EQ(Playing(), c.playing);
        EXPECT_EQ(Drivers(), c.drivers);
    }
}

TEST_F(HomeSetupTest, ThePassAndPlayOptionsHideTheColourChoice) {
    home.TapAndSettle("LocalBtn");
    // Find gives null for an object that is hidden, so this asks whether the choice is visible and
    // not whether it was built.
    EXPECT_EQ(home.rt.Find("ColorChoice"), nullptr);
    EXPECT_NE(home.rt.Find("PlayBtn"), nullptr);
    // The pass-and-play window is closed and the computer one opened to show that the choice comes
    // back after it was hidden.
    home.TapAndSettle("OptionsCloseBtn");
    home.TapAndSettle("ComputerBtn");
    EXPECT_NE(home.rt.Find("ColorChoice"), nullptr);
}

TEST_F(HomeSetupTest, OnOptionsTwiceOpensTheWindowAndThenClosesIt) {
    auto& controller = *home.Get("Canvas").GetComponent<quartet::HomeController>();
    engine::Object& window = *controller.optionsWindow;
    controller.OnOptions(window);
    home.rt.Advance(0.3);
    EXPECT_TRUE(window.activeInHierarchy());
    // Full size after 0.3 seconds, so the opening animation has to be finished by then.
    EXPECT_FLOAT_EQ(window.localScale().x, 1.f);
    controller.OnOptions(window);
    home.rt.Advance(0.5);
    EXPECT_FALSE(window.activeSelf());
    // The window's parent has to go as well, not just the window inside it.
    EXPECT_FALSE(window.parent()->activeSelf());
}

TEST_F(HomeSetupTest, OnlineModesWithoutNetworkShowTheToastAndKeepTheMode) {
    for (const char* button : {"FriendsBtn", "RandomBtn"}) {
        // Set to a mode that neither button stands for, so a mode written before the network check
        // would be seen.
        home.game().gameSetting.mode = GameSetting::LOCAL;
        ASSERT_NE(home.rt.Tap(button), nullptr);
        home.rt.Frame();
        auto& toast = home.Get("Toast");
        EXPECT_EQ(toast.GetChild(0).GetComponent<engine::Text>()->text,
                  "Please check your Internet connection!");
        EXPECT_EQ(toast.GetComponent<quartet::Toast>()->backgroundColor.a,
                  quartet::Toast::maxAlpha);
        EXPECT_EQ(home.game().gameSetting.mode, GameSetting::LOCAL) << button;
        EXPECT_EQ(home.rt.sceneName(), "Home");
        EXPECT_EQ(home.rt.Find("FriendsOptionsWindow"), nullptr);
    }
}

TEST_F(HomeSetupTest, AnOnlineModeWithNetworkButNobodySignedInOpensTheSignInScene) {
    // The network counts as unreachable until this is set, which the toast test above relies on.
    home.rt.network().SetReachable(true);
    home.rt.Tap("RandomBtn");
    home.rt.Frame();
    EXPECT_EQ(home.rt.sceneName(), "Intro");
}

TEST_F(HomeSetupTest, NoPlayerCountChosenLetsOnlyTheSetUpColourPlay) {
    auto& controller = *home.Get("Canvas").GetComponent<quartet::HomeController>();
    home.TapAndSettle("ComputerBtn");
    // The groups are reset in a pass of their own before any toggle is switched off, so that no
    // group is still at work while the second loop clears the choice.
    for (auto& child : controller.playersToggles->children())
        child->GetComponent<engine::Toggle>()->group.Reset();
    for (auto& child : controller.playersToggles->children())
        child->GetComponent<engine::Toggle>()->SetIsOn(false);
    home.rt.Tap("PlayBtn");
    home.rt.Frame();
    // Yellow is the colour the window starts with. Without a player count nobody joins it, and the
    // match still opens with well-defined settings.
    EXPECT_EQ(Playing(), (std::map<std::string, bool>{
                             {"red", false}, {"green", false}, {"yellow", true}, {"blue", false}}));
}

// Sides in the ranking are passed over when the turn moves on, so red and yellow would never get
// to throw in a new match if the old list stayed.
TEST_F(HomeSetupTest, AnEarlierMatchsFinishingOrderDoesNotShutColoursOutOfTheNextOne) {
    home.game().gameSetting.rankingList = {"red", "yellow"};
    home.OpenHome();
    EXPECT_TRUE(home.game().gameSetting.rankingList.empty());
}

TEST_F(HomeSetupTest, EscapeClosesTheOpenWindow) {
    for (const char* opener : {"SettingsBtn", "ComputerBtn"}) {
        home.TapAndSettle(opener);
        // The key is put in after the window has settled and before time advances, so the frames
        // that follow see it. Half a second then covers the closing animation.
        home.rt.input().keysDown.insert(engine::Key::Escape);
        home.rt.Advance(0.5);
        // Both windows are checked after either opener, so Escape must close the one that is open
        // without bringing up the other.
        EXPECT_EQ(home.rt.Find("SettingsWindow"), nullptr) << opener;
        EXPECT_EQ(home.rt.Find("OptionsWindow"), nullptr) << opener;
    }
}
