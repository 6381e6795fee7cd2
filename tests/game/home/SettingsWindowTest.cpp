/*
 * Checks that the settings window, the settings store and the match settings agree while switches
 * are tapped. Opening the window reads the stored choices and writes defaults for those missing; a
 * tap then updates the store, and a rule change reaches the game state as well. Most tests use the
 * home screen's window, while the last builds the panel inside a bare popup of its own. Stored
 * numbers run against intuition: for sound and chat, 0 means on and 1 means off.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "HomeTestKit.hpp"
#include "engine/Widgets.hpp"
#include "game/scenes/SettingsWindow.hpp"

namespace {

using quartet::GameSetting;

struct SettingsWindowTest : ::testing::Test {
    hometest::HomeRuntime home;
    void Open() {
        home.OpenHome();
        home.TapAndSettle("SettingsBtn");
    }
    bool IsOn(std::string_view name) {
        return home.Get(name).GetComponent<engine::Toggle>()->isOn();
    }
    // The fallback of -1 tells a key that was never written from a stored 0, which is a real
    // choice here.
    int Stored(const char* key) { return home.rt.settings().GetInt(key, -1); }
};

}  // namespace

TEST_F(SettingsWindowTest, AFreshInstallOpensWithSoundChatAndTheClassicRuleAndStoresThem) {
    Open();
    ASSERT_TRUE(home.Get("SettingsWindow").activeInHierarchy());
    EXPECT_TRUE(IsOn("SoundToggle"));
    EXPECT_TRUE(IsOn("RoomChatToggle"));
    EXPECT_TRUE(IsOn("ClassicRule"));
    EXPECT_FALSE(IsOn("PrisonRule"));
    // These keys did not exist before, so finding 0 instead of -1 proves that opening the window
    // wrote them.
    EXPECT_EQ(Stored("sound"), 0);
    EXPECT_EQ(Stored("roomChat"), 0);
    EXPECT_EQ(Stored("rule"), 0);
}

TEST_F(SettingsWindowTest, OpensWithTheStoredChoices) {
    // The choices have to be stored before Open, since the switches take their positions from the
    // store when the window opens.
    home.rt.settings().SetInt("sound", 1);
    home.rt.settings().SetInt("roomChat", 1);
    home.rt.settings().SetInt("rule", 1);
    Open();
    EXPECT_FALSE(IsOn("SoundToggle"));
    EXPECT_FALSE(IsOn("RoomChatToggle"));
    EXPECT_FALSE(IsOn("ClassicRule"));
    EXPECT_TRUE(IsOn("PrisonRule"));
}

TEST_F(SettingsWindowTest, EachTapIsStoredOnTheNextFrameWithTheWindowStillOpen) {
    Open();
    struct Case {
        const char* toggle;
        const char* key;
        int stored;
    };
    // The order matters: ClassicRule can show a change to 0 only after PrisonRule has stored 1,
    // and the second sound tap undoes the first.
    for (const Case& c : {Case{"SoundToggle", "sound", 1}, Case{"RoomChatToggle", "roomChat", 1},
                          Case{"PrisonRule", "rule", 1}, Case{"ClassicRule", "rule", 0},
                          Case{"SoundToggle", "sound", 0}}) {
        ASSERT_NE(home.rt.Tap(c.toggle), nullptr) << c.toggle;
        home.rt.Frame();
        EXPECT_EQ(Stored(c.key), c.stored) << c.toggle;
        EXPECT_TRUE(home.Get("SettingsWindow").activeInHierarchy());
    }
}

TEST_F(SettingsWindowTest, WhileOpenItStoresASwitchWhenItChangesAndLeavesTheStoreAloneElse) {
    Open();
    // The store now says off while the switch still shows on. A window that saved its switches
    // every frame would put the 0 back.
    home.rt.settings().SetInt("sound", 1);  // written by someone else meanwhile
    home.rt.Advance(1);
    EXPECT_EQ(Stored("sound"), 1) << "frames store nothing";
    // No frame is run after this tap, so the value must be written while the tap itself is
    // handled.
    home.rt.Tap("RoomChatToggle");
    EXPECT_EQ(Stored("roomChat"), 1) << "stored in the tap's own frame";
    EXPECT_EQ(Stored("sound"), 1) << "only the switch that changed";
    home.rt.Tap("PrisonRule");
    EXPECT_EQ(Stored("rule"), 1);
    EXPECT_EQ(home.game().gameSetting.gameRule, GameSetting::PRISON_RULE);
}

TEST_F(SettingsWindowTest, TheRuleTakesEffectInTheMatchSettingsAtOnce) {
    Open();
    home.rt.Tap("PrisonRule");
    home.rt.Frame();
    EXPECT_EQ(home.game().gameSetting.gameRule, GameSetting::PRISON_RULE);
    home.rt.Tap("ClassicRule");
    home.rt.Frame();
    EXPECT_EQ(home.game().gameSetting.gameRule, GameSetting::CLASSIC_RULE);
}

TEST_F(SettingsWindowTest, TappingTheChosenRuleAgainKeepsItOn) {
    Open();
    // The two rules act as one choice: a second tap on the chosen one must not switch it off and
    // leave no rule selected.
    home.rt.Tap("ClassicRule");
    home.rt.Frame();
    EXPECT_TRUE(IsOn("ClassicRule"));
    EXPECT_EQ(Stored("rule"), 0);
}

TEST_F(SettingsWindowTest, CloseHidesTheWindowAndItsBackdrop) {
    Open();
    home.rt.Tap("SettingsCloseBtn");
    home.rt.Frame();
    EXPECT_EQ(home.rt.Find("SettingsWindow"), nullptr);
    EXPECT_EQ(home.rt.Find("SettingsBackdrop"), nullptr);
    EXPECT_NE(home.rt.Tap("ComputerBtn"), nullptr) << "the home screen takes taps again";
}

TEST_F(SettingsWindowTest, ChoicesAreKeptInTheSettingsFileAcrossARestart) {
    // The process id keeps test runs going on at the same time out of each other's directory;
    // clearing it first removes leftovers from an earlier process with the same id.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quartet-settings-window-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "settings.json";
    {
        // The inner block destroys this runtime before the file is opened again, so what is read
        // below can come only from disk.
        hometest::HomeRuntime first;
        // The file-backed store must be in place before the home screen opens, or the choices
        // would go to the store it replaces.
        first.rt.settings() = engine::SettingsStore(file);
        first.OpenHome();
        first.TapAndSettle("SettingsBtn");
        first.rt.Tap("SoundToggle");
        first.rt.Tap("PrisonRule");
        first.rt.Frame();
    }
    engine::SettingsStore reopened(file);
    // The fixture's own runtime never opened the window, so the prison rule can reach its game
    // state only through the file.
    home.game().gameSetting.ReadStoredRule(reopened);
    EXPECT_EQ(home.game().gameSetting.gameRule, GameSetting::PRISON_RULE);
    EXPECT_EQ(reopened.GetInt("sound"), 1);
    std::filesystem::remove_all(dir);
}

TEST(SettingsPanelTest, InAScenesOwnPopupItStoresWhileShownAndCloseHidesThePopup) {
    engine::Runtime rt;
    engine::Object& popup = rt.CreateObject("Popup");
    popup.SetSize({1080, 1920});
    // The panel starts hidden inside a visible popup, which is why the first frame must leave the
    // store untouched.
    engine::Object& window = quartet::BuildSettingsPanel(popup);
    rt.Frame();
    EXPECT_FALSE(rt.settings().HasKey("sound")) << "nothing is written while hidden";
    window.SetActive(true);
    rt.Frame();
    EXPECT_EQ(rt.settings().GetInt("sound", -1), 0);
    rt.Tap("PrisonRule");
    rt.Frame();
    EXPECT_EQ(quartet::GameState::Of(rt).gameSetting.gameRule, GameSetting::PRISON_RULE);
    rt.Tap("SettingsCloseBtn");
    // Closing hides the popup as well as the panel, within the tap and without a further frame.
    EXPECT_FALSE(popup.activeSelf());
    EXPECT_FALSE(window.activeSelf());
}
