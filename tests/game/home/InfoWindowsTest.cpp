/*
 * Opens the rules and dice statistics windows from the home screen by tapping named objects, then
 * reads the result back as text from the scene. The fixture owns one HomeRuntime and shows the
 * home screen before each test. TapAndSettle gives a window's pop time to finish before anything
 * is looked up in it. rt.Find answers null for what is not showing, so it proves absence, while
 * Get throws and serves where the object must be there.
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
    // The named object must be active and carry the Text itself, not on a child: Get throws when
    // it is not found, and the component is read without a check.
    std::string TextOf(std::string_view name) {
        return home.Get(name).GetComponent<engine::Text>()->text;
    }
};

TEST_F(InfoWindowsTest, HowToPlayOpensFromHomeAndPagesThroughTheRules) {
    EXPECT_EQ(home.rt.Find("RulesWindow"), nullptr);
    home.TapAndSettle("RulesBtn");
    auto* pager = home.Get("RulesWindow").GetComponent<quartet::Pager>();
    ASSERT_NE(pager, nullptr);
    // The order matters: the loop below expects heading i on page i + 1.
    const std::vector<std::string> headings = {"Throw and move",  "Help throws",
                                               "Captures and prisons", "Stars",
                                               "Transfers",      "Reaching home",
                                               "The prison rule"};
    // Seven headings make this " / 7", so the first page must read "1 / 7".
    const std::string count = " / " + std::to_string(headings.size());
    for (std::size_t i = 0; i < headings.size(); ++i) {
        EXPECT_NE(home.rt.Find(headings[i]), nullptr) << headings[i];
        EXPECT_EQ(TextOf("PageNumber"), std::to_string(i + 1) + count);
        // Back and Next show only where they lead somewhere.
        EXPECT_EQ(home.rt.Find("RulesBackBtn") != nullptr, i > 0) << headings[i];
        // On the last page i is 6 and 7 < 7 is false, so Next must be gone, and it is not tapped
        // either.
        EXPECT_EQ(home.rt.Find("RulesNextBtn") != nullptr, i + 1 < headings.size())
            << headings[i];
        if (i + 1 < headings.size()) home.TapAndSettle("RulesNextBtn");
    }
    // The loop ended on page 7, so one step back shows page 6.
    home.TapAndSettle("RulesBackBtn");
    EXPECT_NE(home.rt.Find("Reaching home"), nullptr);
    EXPECT_EQ(home.rt.Find("Stars"), nullptr) << "one page at a time";
    home.TapAndSettle("RulesCloseBtn");
    EXPECT_EQ(home.rt.Find("RulesWindow"), nullptr);
}

// What a new player must know to finish a match is on the pages: the help throw, the exact
// throw into the final cell, and when the match is over.
TEST_F(InfoWindowsTest, HowToPlayTellsHowToGetOutHowToFinishAndWhenTheMatchEnds) {
    home.TapAndSettle("RulesBtn");
    std::string all;
    // Goes through the pager's own list of pages, because a page that is not showing cannot be
    // found by name through the runtime.
    for (const auto& page : home.Get("RulesWindow").GetComponent<quartet::Pager>()->pages)
        all += page->Find("Text")->GetComponent<engine::Text>()->text + "\n";
    // The pages are joined by line breaks, so each phrase has to stand unbroken within one page.
    for (const char* fact : {"help throw: a five or a six", "after a help five comes one ordinary",
                             "only with the exact throw", "The match ends when only one player"})
        EXPECT_NE(all.find(fact), std::string::npos) << fact;
}

TEST_F(InfoWindowsTest, DiceStatisticsShowTheStoredThrowsAndTheVerdict) {
    auto& store = home.rt.settings();
    // 1 + i % 6 runs through the faces 1 to 6 twenty times. With the extra six for blue there are
    // 121 throws: 21 / 121 is 17.4% and 20 / 121 is 16.5%.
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
    // The sixes are now 221 of 321 throws, where a fair die would give about 53, so the verdict
    // has to change.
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
