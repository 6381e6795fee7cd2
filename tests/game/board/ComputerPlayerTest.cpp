// The computer player's choice: capture, then leaving the yard, then freeing a prisoner,
// then finishing, then the scores; and when a person's side is moved for them.
#include <gtest/gtest.h>

#include "BoardTestKit.hpp"
#include "game/board/ComputerPlayer.hpp"
#include "rules/ComputerPlayer.hpp"
#include "rules/Rules.hpp"

namespace {

using namespace boardtest;
using Side = GameSetting::SideSetting;

// Sets up small positions and checks which piece is picked for a throw. Choice sets the side's
// driver, puts the throw on its die, asks GetAutoPiece and clears the die again; an empty name
// means no piece was picked. AUTO exercises the computer's order of rules, LOCAL the cases where a
// person's piece is moved for them. The capture and follower tests skip Choice and call the rules
// functions on the match's current position.
std::string Choice(Match& match, const std::string& color, int value, int driver) {
    match.game().gameSetting.sideSetting.modeMap[color] = driver;
    DiceController& dice = match.Dice(color);
    dice.outcome = value;
    PieceController* piece = quartet::ComputerPlayer::GetAutoPiece(dice);
    dice.outcome = 0;
    return piece ? piece->object().name() : "";
}

TEST(ComputerPlayer, RulesAreAskedInTheirOrder) {
    struct Case {
        const char* what;
        std::map<std::string, int> at;
        int value;
        std::string expected;
    };
    // Each case offers the expected rule together with the one below it. In the first, red 1 goes
    // from step 10 to 16, where yellow 1 stands, while the 6 could also bring a piece out. In the
    // third, red 2 at -7 would reach the final cell, -1, with the same 6 that frees red 1. In the
    // last, red 2 at -4 finishes with a 3 while red 1 could simply walk on.
    const Case cases[] = {
        {"a capture beats leaving the yard",
         {{"red 1", PathCell("red", 10)}, {"yellow 1", PathCell("red", 16)}},
         6,
         "red 1"},
        {"leaving the yard beats freeing a prisoner",
         {{"red 1", PrisonOf("yellow", "red")}},
         6,
         "red 2"},
        {"freeing a prisoner beats finishing",
         {{"red 1", PrisonOf("yellow", "red")},
          {"red 2", PathCell("red", -7)},
          {"red 3", PathCell("red", -1)},
          {"red 4", PathCell("red", -1)}},
         6,
         "red 1"},
        {"finishing beats the scores",
         {{"red 1", PathCell("red", 20)},
          {"red 2", PathCell("red", -4)},
          {"red 3", PathCell("red", -1)},
          {"red 4", PathCell("red", -1)}},
         3,
         "red 2"},
    };
    for (const auto& c : cases) {
        Match match;
        Position position;
        position.at = c.at;
        match.Load(position);
        EXPECT_EQ(Choice(match, "red", c.value, Side::AUTO), c.expected) << c.what;
    }
}

TEST(ComputerPlayer, CapturesArePlannedOnlyOntoALonePieceOffTheStars) {
    struct Case {
        const char* what;
        std::vector<std::string> targets;
        int at;
        bool captures;
    };
    const Case cases[] = {
        {"a lone piece on an ordinary cell", {"yellow 1"}, 17, true},
        {"a lone piece on a star", {"yellow 1"}, 8, false},
        {"two pieces on an ordinary cell", {"yellow 1", "yellow 2"}, 17, false},
    };
    for (const auto& c : cases) {
        Match match;
        Position position;
        // Red 1 stands three steps before the target, so the throw of 3 lands on it exactly: 14 to
        // 17, or 5 to 8 for the star. Red 2 goes from 30 to 33, where no target stands, so it
        // gives a second movable piece that captures nothing.
        position.at = {{"red 1", PathCell("red", c.at - 3)}, {"red 2", PathCell("red", 30)}};
        for (const auto& t : c.targets) position.at[t] = PathCell("red", c.at);
        match.Load(position);
        // Set before the position is read, because none of the rules calls below takes the throw
        // as an argument.
        match.Dice("red").outcome = 3;
        const rules::Position p = match.gc->CurrentPosition();
        const rules::Board& board = *match.gc->rulesBoard;
        const auto found = rules::GetCatchingPiece(p, board, rules::Color::Red,
                                                   rules::MovablePieces(p, board, rules::Color::Red));
        EXPECT_EQ(found == 0, c.captures) << c.what;  // red 1
        match.Dice("red").outcome = 0;
    }
}

TEST(ComputerPlayer, APersonIsMovedForOnlyWhenTheChoiceCannotMatter) {
    struct Case {
        const char* what;
        std::map<std::string, int> at;
        int value;
        std::string expected;
    };
    const int cell = PathCell("red", 12);
    // With a 3, only red 1 can move, as the others stay in the yard. With a 6 and all four in the
    // yard, or two pieces sharing step 12, any pick gives the same board, so the first is taken.
    // Pieces at steps 10 and 20 lead to different boards, so nothing is picked and the person must
    // choose.
    const Case cases[] = {
        {"one movable piece", {{"red 1", PathCell("red", 10)}}, 3, "red 1"},
        {"every movable piece in the yard", {}, 6, "red 1"},
        {"every movable piece on one cell",
         {{"red 1", cell},
          {"red 2", cell},
          {"red 3", PathCell("red", -1)},
          {"red 4", PathCell("red", -1)}},
         2,
         "red 1"},
        {"a real choice", {{"red 1", PathCell("red", 10)}, {"red 2", PathCell("red", 20)}}, 2, ""},
    };
    for (const auto& c : cases) {
        Match match;
        Position position;
        position.at = c.at;
        match.Load(position);
        EXPECT_EQ(Choice(match, "red", c.value, Side::LOCAL), c.expected) << c.what;
    }
}

TEST(ComputerPlayer, LooksBackForFollowersAlongThePath) {
    Match match;
    Position position;
    position.at = {{"red 1", PathCell("red", 20)}, {"yellow 1", PathCell("red", 16)}};
    match.Load(position);
    const rules::Position p = match.gc->CurrentPosition();
    const rules::Board& board = *match.gc->rulesBoard;
    const int red = 0;  // red 1
    // Yellow 1 is four steps behind, 20 - 16. The last argument is how far back to look,
    // inclusive: 6 and 4 reach it, 3 stops one step short, and 0 finds no follower.
    EXPECT_TRUE(rules::IsPieceFollowed(p, board, red, 6));
    EXPECT_TRUE(rules::IsPieceFollowed(p, board, red, 4));
    EXPECT_FALSE(rules::IsPieceFollowed(p, board, red, 3));
    EXPECT_FALSE(rules::IsPieceFollowed(p, board, red, 0));
}

}  // namespace
