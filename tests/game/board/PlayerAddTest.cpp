// The add-or-remove-side window of a pass-and-play match.
#include <gtest/gtest.h>

#include "BoardTestKit.hpp"
#include "engine/Graphics.hpp"
#include "engine/Widgets.hpp"
#include "game/board/PlayerAddHandler.hpp"

namespace {

using namespace boardtest;

// The text sits on the badge's first child. The row must have a badge, as nothing here checks for
// null.
std::string BadgeText(engine::Object& row) {
    return row.Find("badge")->GetChild(0).GetComponent<engine::Text>()->text;
}

// Finds a side's row by its colour tag, or gives null when there is none. Rows already marked for
// destruction can still be among the children, so they are skipped; otherwise a click could go to
// an outdated row.
engine::Object* Row(PlayerAddHandler& handler, const std::string& color) {
    engine::Object& list = handler.object().GetChild(0);
    for (const auto& row : list.children())
        if (!row->destroyPending() && row->tag() == color) return row.get();
    return nullptr;
}

// With two sides neither can be removed, so their badges stay empty, while the third side makes
// all three removable. Sides not playing offer Add in both cases.
TEST(PlayerAdd, RowsOfferRemoveOnlyFromThreeSidesOn) {
    struct Case {
        std::vector<std::string> sides;
        std::map<std::string, std::string> badges;
    };
    const Case cases[] = {
        {{"red", "yellow"}, {{"red", ""}, {"yellow", ""}, {"green", "Add"}, {"blue", "Add"}}},
        {{"red", "green", "yellow"},
         {{"red", "Remove"}, {"yellow", "Remove"}, {"green", "Remove"}, {"blue", "Add"}}},
    };
    for (const auto& c : cases) {
        Match match;
        Position position;
        position.sides = c.sides;
        match.Load(position);
        match.gc->AddPlayer();
        auto& handler = *match.gc->addPlayerWindow->GetComponent<PlayerAddHandler>();
        for (const auto& [color, badge] : c.badges) {
            engine::Object* row = Row(handler, color);
            ASSERT_NE(row, nullptr) << color;
            EXPECT_EQ(BadgeText(*row), badge) << color;
            // An empty badge must also mean a button without a listener, so that clicking such a
            // row does nothing.
            EXPECT_EQ(row->GetComponent<engine::Button>()->onClick.Count(),
                      badge.empty() ? 0u : 1u);
        }
    }
}

// Blue is added before green is removed, so four sides play for a moment and three remain.
TEST(PlayerAdd, AddingAndRemovingASideTakesEffectOnTheBoard) {
    Match match;
    Position position;
    position.sides = {"red", "green", "yellow"};
    position.turn = "green";
    position.at = {{"green 1", PathCell("green", 5)}};
    match.Load(position);
    match.gc->AddPlayer();
    auto& handler = *match.gc->addPlayerWindow->GetComponent<PlayerAddHandler>();
    Row(handler, "blue")->GetComponent<engine::Button>()->Click();
    EXPECT_TRUE(match.game().gameSetting.IsPlaying("blue"));
    EXPECT_EQ(match.game().gameSetting.sideSetting.modeMap["blue"],
              GameSetting::SideSetting::LOCAL);
    EXPECT_TRUE(match.Piece("blue 1").object().activeSelf());
    EXPECT_TRUE(match.Dice("blue").object().activeInHierarchy());
    // The row is looked up anew for this click instead of being kept from before blue was added.
    Row(handler, "green")->GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(match.game().gameSetting.IsPlaying("green"));
    EXPECT_EQ(match.game().diceController.turn, "yellow") << "the removed side had the turn";
    // Its piece had been out on the path and is put back in the yard, besides being hidden.
    EXPECT_EQ(match.CellOf("green 1"), YardOf("green 1"));
    EXPECT_FALSE(match.Piece("green 1").object().activeSelf());
    EXPECT_FALSE(match.Dice("green").object().activeInHierarchy());
}

}  // namespace

namespace {

// Red 1 sets out from path cell 10 with a five, which would end on green 1 at 15 and capture it.
// Removing red in between must cancel the rest of the walk, including what happens at its end.
TEST(PlayerAdd, ASideRemovedMidWalkStopsWhereItIsWithoutCapturingOrTakingTheTurn) {
    Match match;
    Position position;
    position.sides = {"red", "green", "yellow"};
    position.at = {{"red 1", PathCell("red", 10)}, {"green 1", PathCell("red", 15)}};
    match.Load(position);
    match.Throw(5);
    match.Advance(1.2);  // red 1 is on its way to green 1
    // Guards the timing: if the walk were already over, the checks below would not be testing a
    // removal in mid-walk.
    ASSERT_GT(match.Piece("red 1").outcome, 0) << "the walk is under way";
    match.gc->AddPlayer();
    auto& handler = *match.gc->addPlayerWindow->GetComponent<PlayerAddHandler>();
    Row(handler, "red")->GetComponent<engine::Button>()->Click();
    match.Settle();
    // Leaves time for any step still pending from the walk to show itself before the board is
    // checked.
    match.Advance(2);
    EXPECT_TRUE(match.Events("capture").empty());
    EXPECT_EQ(match.CellOf("green 1"), PathCell("red", 15));
    EXPECT_EQ(match.CellOf("red 1"), YardOf("red 1"));
    EXPECT_NE(match.game().diceController.turn, "red");
    // The five must not stay held by a side that no longer plays.
    EXPECT_EQ(match.Dice("red").GetOutcome(), 0);
}

}  // namespace
