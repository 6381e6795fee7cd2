// The static match settings: players, online modes, the room seats, the stored rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/SettingsStore.hpp"
#include "game/board/GameSetting.hpp"

namespace {

using quartet::GameSetting;

// Colours mapped to false are present in the map but do not count: four entries, two of them true,
// give 2. A count by map size would fail here.
TEST(GameSetting, CountsOnlyTheColoursThatPlay) {
    GameSetting setting;
    EXPECT_EQ(setting.GetNumOfPlayers(), 0);
    setting.playingMap["red"] = true;
    setting.playingMap["yellow"] = true;
    setting.playingMap["green"] = false;
    setting.playingMap["blue"] = false;
    EXPECT_EQ(setting.GetNumOfPlayers(), 2);
}

TEST(GameSetting, OnlyFriendsAndRandomAreOnline) {
    GameSetting setting;
    // Indexed by the numeric mode, so renumbering the mode constants means reordering this table.
    const bool expected[] = {false, false, true, true};
    for (int mode = 0; mode < 4; ++mode) {
        setting.mode = mode;
        EXPECT_EQ(setting.IsOnline(), expected[mode]) << mode;
    }
}

TEST(GameSetting, OpponentsFollowTheRoomSeatTable) {
    struct Case {
        std::string color;
        int players;
        std::vector<std::string> opponents;
    };
    // The lists are compared element by element, so the order of opponents matters: with three
    // players green gets yellow before red. A colour without a seat at that table size gets an
    // empty list, as does a size of five. An unknown colour at four gets all four colours, because
    // none of them is its own.
    const Case cases[] = {
        {"yellow", 4, {"red", "green", "blue"}},
        {"blue", 4, {"red", "green", "yellow"}},
        {"red", 3, {"yellow", "green"}},
        {"yellow", 3, {"red", "green"}},
        {"green", 3, {"yellow", "red"}},
        {"blue", 3, {}},
        {"red", 2, {"yellow"}},
        {"yellow", 2, {"red"}},
        {"green", 2, {}},
        {"red", 5, {}},
        {"purple", 4, {"red", "green", "yellow", "blue"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameSetting::GetOpponents(c.color, c.players), c.opponents)
            << c.color << " with " << c.players;
}

TEST(GameSetting, TheStoredRuleSurvivesARestart) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("quartet-rule-" + std::to_string(::getpid()) + ".json");
    {
        // The first store lives in its own scope and is gone before the file is opened again, so
        // the rule read below has to come from disk.
        engine::SettingsStore store(file);
        store.SetInt("rule", GameSetting::PRISON_RULE);
        ASSERT_TRUE(store.Flush());
    }
    engine::SettingsStore reopened(file);
    GameSetting setting;
    setting.ReadStoredRule(reopened);
    EXPECT_EQ(setting.gameRule, GameSetting::PRISON_RULE);
    // The setting still holds the prison rule from the read above. Ending on classic shows that an
    // unusable value resets the rule instead of leaving the previous one in place.
    reopened.SetString("rule", "prison");
    setting.ReadStoredRule(reopened);
    EXPECT_EQ(setting.gameRule, GameSetting::CLASSIC_RULE) << "a non-number reads as classic";
    std::filesystem::remove(file);
}

}  // namespace
