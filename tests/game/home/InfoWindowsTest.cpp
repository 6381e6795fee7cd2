/*
 * Drives the rules and dice-statistics windows from the home screen the way a player would: by
 * tapping buttons, running frames and reading the texts on screen. The fixture opens the home
 * scene before each test, and TapAndSettle gives a window time to pop in or out before anything is
 * looked up. The statistics test writes throws into the runtime's settings store, which is where
 * the window reads them from.
 */
#include <gtest/gtest.h>

#include "HomeTestKit.hpp"
#include "engine/Graphics.hpp"
#include "game/board/DiceStatistics.hpp"
#include "game/home/Pager.hpp"

namespace {

struct InfoWindowsTest : ::testing::Test {
    hometest::HomeRuntime home;
    void SetUp() override { home.OpenHome(); }
    std::string TextOf(std::string_view name) {
        return home.Get(name).GetComponent<engine::Text>()->text;
    }
};

TEST_F(InfoWindowsTest, HowToPlayOpensFromHomeAndPagesThroughTheRules) {
    EXPECT_EQ(home.rt.Find("RulesWindow"), nullptr);
    home.TapAndSettle("RulesBtn");
    auto* pager = home.Get("RulesWindow").GetComponent<quartet::Pager>();
    ASSERT_NE(pager, nullptr);
    const std::vector<std::string> headings = {"Throw and move", "Captures and prisons", "Stars",
                                               "Transfers", "The prison rule"};
    for (std::size_t i = 0; i < headings.size(); ++i) {
        EXPECT_NE(home.rt.Find(headings[i]), nullptr) << headings[i];
        EXPECT_EQ(TextOf("PageNumber"), std::to_string(i + 1) + " / 5");
        home.TapAndSettle("RulesNextBtn");
    }
    // The loop taps Next once on each of the five pages, so its last tap falls on page 5 and must
    // neither wrap round nor close the window.
    EXPECT_NE(home.rt.Find("The prison rule"), nullptr) << "the last page stays";
    home.TapAndSettle("RulesBackBtn");
    EXPECT_NE(home.rt.Find("Transfers"), nullptr);
    EXPECT_EQ(home.rt.Find("Stars"), nullptr) << "one page at a time";
    home.TapAndSettle("RulesCloseBtn");
    EXPECT_EQ(home.rt.Find("RulesWindow"), nullptr);
}

TEST_F(InfoWindowsTest, DiceStatisticsShowTheStoredThrowsAndTheVerdict) {
    auto& store = home.rt.settings();
    // Faces 1 to 6 get 20 throws each from red; blue's single six makes 121 in total, so face 6
    // shows 21/121 = 17.4% and face 1 shows 20/121 = 16.5%.
    for (int i = 0; i < 120; ++i) quartet::DiceStatistics::Record(store, "red", 1 + i % 6);
    quartet::DiceStatistics::Record(store, "blue", 6);
    home.TapAndSettle("StatsBtn");
    EXPECT_EQ(TextOf("Count 6"), "21\n17.4%");
    EXPECT_EQ(TextOf("Count 1"), "20\n16.5%");
    EXPECT_NE(TextOf("Verdict").find("look like a fair die"), std::string::npos);
    EXPECT_NE(TextOf("Sides").find("red: 20 20 20 20 20 20  (120)"), std::string::npos);
    EXPECT_NE(TextOf("Sides").find("blue: 0 0 0 0 0 1  (1)"), std::string::npos);
    EXPECT_GT(home.Get("Bar 6").size().y, home.Get("Bar 1").size().y);

    // Closed and opened again, the window shows what was thrown meanwhile.
    home.TapAndSettle("StatsCloseBtn");
    // Face 6 now has 221 of 321 throws, about 69%, far enough from one in six to turn the verdict.
    for (int i = 0; i < 200; ++i) quartet::DiceStatistics::Record(store, "green", 6);
    home.TapAndSettle("StatsBtn");
    EXPECT_NE(TextOf("Verdict").find("very unusual"), std::string::npos);
}

TEST_F(InfoWindowsTest, EscapeClosesTheRulesWindowOnTheHomeScreen) {
    home.TapAndSettle("RulesBtn");
    ASSERT_NE(home.rt.Find("RulesWindow"), nullptr);
    home.rt.input().keysDown.insert(engine::Key::Escape);
    home.rt.Advance(0.5);
    EXPECT_EQ(home.rt.Find("RulesWindow"), nullptr);
}

}  // namespace
