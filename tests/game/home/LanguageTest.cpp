// The game's texts in the chosen language: German from the game's own catalogue (the one the
// build compiles), English for a language without one, for the texts a scene is built with
// and for those made while it runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "HomeTestKit.hpp"
#include "game/home/Settings.hpp"
#include "engine/Graphics.hpp"
#include "game/board/DiceStatistics.hpp"
#include "game/text/Translation.hpp"

namespace {

// Reads the object's own text, or that of the child when one is named. What is missing comes back
// as a marker such as "<no Label>", so a comparison fails with a readable message instead of a
// null access.
std::string TextOf(engine::Object& object, std::string_view child = "") {
    engine::Object* holder = child.empty() ? &object : object.Find(child);
    if (!holder) return "<no " + std::string(child) + ">";
    auto* text = holder->GetComponent<engine::Text>();
    return text ? text->text : "<no text>";
}

TEST(Language, TheHomeScreenAndItsWindowsShowTheChosenLanguage) {
    struct Case {
        const char* language;
        const char* savedMatches;
        const char* computerButton;
        const char* settingsTitle;
        const char* verdict;
        const char* colour;
        const char* badServer;  // the settings window's word on an address that is not used
    };
    // "fr" stands for a language without a catalogue and expects the English texts. "de_DE.UTF-8"
    // is a full locale name and has to give the same texts as plain "de".
    const Case cases[] = {
        {"de", "Gespeicherte Partien", "gegen Computer", "Einstellungen",
         "Noch zu wenige Würfe für ein Urteil: Nach 60 weiteren sprechen die Zahlen.", "Rot",
         "Nicht übernommen: die Serveradresse muss mit ws:// oder wss:// beginnen"},
        {"fr", "Saved matches", "vs Computer", "Settings",
         "Too few throws to tell yet: 60 more and the numbers start to speak.", "Red",
         "Not used: the server address must start with ws:// or wss://"},
        {"de_DE.UTF-8", "Gespeicherte Partien", "gegen Computer", "Einstellungen",
         "Noch zu wenige Würfe für ein Urteil: Nach 60 weiteren sprechen die Zahlen.", "Rot",
         "Nicht übernommen: die Serveradresse muss mit ws:// oder wss:// beginnen"},
        {"en", "Saved matches", "vs Computer", "Settings",
         "Too few throws to tell yet: 60 more and the numbers start to speak.", "Red",
         "Not used: the server address must start with ws:// or wss://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is chosen before the runtime exists, because the labels get their texts
        // while the home scene is built.
        quartet::UseLanguage(c.language, std::filesystem::path(QUARTET_TEST_LOCALE_DIR));
        hometest::HomeRuntime home;
        home.OpenHome();
        EXPECT_EQ(TextOf(home.Get("MatchesLabel")), c.savedMatches);
        EXPECT_EQ(TextOf(home.Get("ComputerBtn"), "Label"), c.computerButton);
        home.TapAndSettle("SettingsBtn");
        EXPECT_EQ(TextOf(home.Get("SettingsWindow"), "Title"), c.settingsTitle);
        home.Get("SettingsWindow").GetComponent<quartet::Settings>()->OnServerEdited("http://x");
        home.rt.Frame();
        EXPECT_EQ(TextOf(home.Get("SettingsWindow"), "ServerStatus"), c.badServer);
        // No throws are counted here, so the verdict names the full 60 that are still wanted.
        EXPECT_EQ(quartet::DiceStatistics::Verdict({}), c.verdict);
        EXPECT_EQ(quartet::ColourName("red", true), c.colour);
        EXPECT_EQ(quartet::Tr(""), "") << "not the catalogue's header";
    }
}

// Without a setting the desktop's locale decides, even one this machine has not generated.
TEST(Language, WithoutASettingTheDesktopsLocaleDecides) {
    struct Case {
        const char* language;  // LANGUAGE
        const char* lcAll;     // LC_ALL
        const char* lang;      // LANG
        const char* settings;
    };
    // The rows fix which variable wins. In the third, LC_ALL with de_AT beats LANG with en_GB, and
    // Austrian German is served by the German catalogue. In the fourth, LANGUAGE beats LANG. With
    // nothing set, the texts are English.
    const Case cases[] = {{"", "", "de_DE.UTF-8", "Einstellungen"},
                          {"", "", "C", "Settings"},
                          {"", "de_AT.UTF-8", "en_GB.UTF-8", "Einstellungen"},
                          {"de", "", "C.UTF-8", "Einstellungen"},
                          {"", "", "", "Settings"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.lcAll + "|" + c.lang);
        // An empty value removes the variable, so that it counts as not set. The environment
        // belongs to the whole process and outlives a row, so every row writes all the variables,
        // overwriting what the row before left. LC_MESSAGES is cleared each time, since it ranks
        // between LC_ALL and LANG and would otherwise hide LANG.
        const auto set = [](const char* name, const char* value) {
            if (*value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("LANGUAGE", c.language);
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", "");
        set("LANG", c.lang);
        // The empty language means no setting. The call has to follow the changes above, since it
        // is what picks up the environment for this row.
        quartet::UseLanguage("", std::filesystem::path(QUARTET_TEST_LOCALE_DIR));
        EXPECT_EQ(quartet::Tr("Settings"), c.settings);
    }
}

TEST(Language, FillPutsEachValueWhereTheTranslationHasItsMark) {
    // Marks count from 0, so {1} is "Bob" and {0} is "Ann", whatever their order in the text.
    EXPECT_EQ(quartet::Fill("{1} gegen {0}", {"Ann", "Bob"}), "Bob gegen Ann");
    // A mark may come more than once, and a percent sign is ordinary text.
    EXPECT_EQ(quartet::Fill("{0}% of the time, {0}", {"24"}), "24% of the time, 24");
    // A value without a mark is dropped.
    EXPECT_EQ(quartet::Fill("no marks", {"x"}), "no marks");
}

}  // namespace
