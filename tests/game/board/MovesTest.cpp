// One move: steps and their sounds, captures only where a walk ends, traps on stars, a six
// that frees a trapped piece for one step, prisons, the stacked-pieces choice, the final cell.
#include <gtest/gtest.h>

#include <algorithm>

#include "BoardTestKit.hpp"
#include "game/board/ComputerPlayer.hpp"
#include "rules/Rules.hpp"
#include "engine/Widgets.hpp"
#include "game/board/LocalPlayer.hpp"
#include "game/board/SoundController.hpp"
#include "game/board/StackedPiecesSelector.hpp"
#include "game/online/PushedRooms.hpp"
#include "services/InMemoryAdSource.hpp"

namespace {

using namespace boardtest;

// Adds one for each event whose `key` equals `value`, since the comparison yields 0 or 1. The
// events must all carry `key`: operator[] on a const json object does not insert a missing one, so
// asking for it is an error.
int Count(const std::vector<nlohmann::ordered_json>& events, const char* key, int value) {
    int n = 0;
    for (const auto& e : events) n += e[key] == value;
    return n;
}

// Red 1 walks 14, 15, 16, 17, and yellow 1 waits on 16, the cell before the last. A capture check
// made on each step instead of at the end would show up here.
TEST(Moves, AWalkOfThreeTakesThreeStepsAndSettlesOnTheLastCellOnly) {
    Match match;
    Position position;
    position.at = {{"red 1", PathCell("red", 14)}, {"yellow 1", PathCell("red", 16)}};
    match.Load(position);
    match.Throw(3);
    match.Move("red 1");
    match.Settle();
    EXPECT_EQ(match.CellOf("red 1"), PathCell("red", 17));
    EXPECT_EQ(match.Events("step").size(), 3u);
    EXPECT_EQ(Count(match.Events("sound"), "id", SoundController::MOVE), 3);
    EXPECT_EQ(match.CellOf("yellow 1"), PathCell("red", 16)) << "passing over captures nothing";
    EXPECT_TRUE(match.Events("capture").empty());
    // A three that captures nothing earns no further throw, so the turn goes on to the other side.
    EXPECT_EQ(match.game().diceController.turn, "yellow");
}

// Red has the turn again in each case; what differs is whether yet another throw is owed after
// that one. One capture with a three gives only the throw red now holds, while a second victim, or
// the six itself, leaves `extraTurn` set as well.
TEST(Moves, CapturesSendEveryOpposingPieceToTheCapturersPrison) {
    struct Case {
        const char* what;
        std::vector<std::string> victims;
        int value;
        bool extraTurnAfter;
    };
    const Case cases[] = {
        {"one piece with a three", {"yellow 1"}, 3, false},
        {"two pieces with a three", {"yellow 1", "yellow 2"}, 3, true},
        {"one piece with a six", {"yellow 1"}, 6, true},
    };
    for (const auto& c : cases) {
        Match match;
        Position position;
        position.at = {{"red 1", PathCell("red", 14)}};
        // Victims stand exactly where the walk ends: path cell 17 for a three, 20 for a six.
        for (const auto& v : c.victims) position.at[v] = PathCell("red", 14 + c.value);
        match.Load(position);
        match.Throw(c.value);
        match.Move("red 1");
        match.Settle();
        for (const auto& v : c.victims) {
            EXPECT_EQ(match.CellOf(v), PrisonOf("red", "yellow")) << c.what << " " << v;
            EXPECT_TRUE(match.Piece(v).IsCaught()) << c.what;
        }
        EXPECT_EQ(match.Events("capture").size(), c.victims.size()) << c.what;
        // One stamp per captured piece, not one per capturing move: two victims give two.
        EXPECT_EQ(match.Stamps("yellow"), std::vector<std::string>(c.victims.size(), "CAPTURED"))
            << c.what;
        EXPECT_EQ(match.game().diceController.turn, "red")
            << c.what << ": the capturer throws again";
        EXPECT_EQ(match.Dice("red").extraTurn, c.extraTurnAfter) << c.what;
    }
}

// Red 1 walks from 5 to the star at 8 and lands on top of yellow 1 (stack position 2) and red 2
// (position 1). Both end up trapped, red 2 although the newcomer has its own colour, because
// yellow lies between them.
TEST(Moves, AStarTrapsWhatLiesBelowTheNewcomerAndNeverCaptures) {
    const int star = PathCell("red", 8);
    // The test rests on path cell 8 being a star, so a changed board layout stops it here instead
    // of failing the checks below.
    ASSERT_EQ(Board().cells[std::size_t(star)].kind, CellKind::Star);
    Match match;
    Position position;
    position.at = {{"red 1", PathCell("red", 5)}, {"red 2", star}, {"yellow 1", star}};
    position.stack = {{"red 2", 1}, {"yellow 1", 2}};
    match.Load(position);
    match.Throw(3);
    match.Move("red 1");
    match.Settle();
    EXPECT_TRUE(match.Events("capture").empty());
    EXPECT_EQ(match.CellOf("yellow 1"), star);
    EXPECT_TRUE(match.Piece("yellow 1").IsTrapped());
    EXPECT_TRUE(match.Piece("red 2").IsTrapped()) << "own piece caught under another colour";
    EXPECT_FALSE(match.Piece("red 1").IsTrapped());
    EXPECT_TRUE(match.Piece("red 1").Cell()->trap->activeSelf());
}

// The star holds yellow 1 under red 1, with yellow to move. One to five must be refused, and the
// six is spent on a single step, not on six.
TEST(Moves, ATrappedPieceMovesOnlyWithASixAndThenOneStep) {
    const int star = PathCell("red", 8);
    Match match;
    Position position;
    position.turn = "yellow";
    position.at = {{"yellow 1", star}, {"red 1", star}};
    position.stack = {{"yellow 1", 1}, {"red 1", 2}};
    match.Load(position);
    ASSERT_TRUE(match.Piece("yellow 1").IsTrapped());
    for (int value = 1; value <= 5; ++value) {
        // The outcome is set directly, without a throw, so the piece can be asked about each value
        // while the board stays still.
        match.Dice("yellow").outcome = value;
        EXPECT_FALSE(match.Piece("yellow 1").MeetsPrntRequirement()) << value;
    }
    // Clears the value left by the loop, so the real throw below starts with none held.
    match.Dice("yellow").outcome = 0;
    match.Throw(6);
    match.Move("yellow 1");
    match.Settle();
    // The cell after the star is looked up on yellow's own path, because yellow's route is not
    // indexed like red's. The assertion keeps `at + 1` from stepping past the end when the star is
    // not on that path.
    const auto yellowPath = BoardValidator::Path(Board(), "yellow");
    const auto at = std::find(yellowPath.begin(), yellowPath.end(), star);
    ASSERT_NE(at, yellowPath.end());
    EXPECT_EQ(match.CellOf("yellow 1"), *(at + 1));
    EXPECT_FALSE(match.Piece("yellow 1").IsTrapped());
}

TEST(Moves, APrisonerLeavesOnlyWithASixBackToItsYard) {
    Match match;
    Position position;
    position.at = {{"red 1", PrisonOf("yellow", "red")}, {"red 2", PathCell("red", 20)}};
    match.Load(position);
    match.Dice("red").outcome = 5;
    EXPECT_FALSE(match.Piece("red 1").MeetsPrntRequirement());
    // The rules on their own are asked about the same position, with the five still held, and must
    // agree with the board: zero steps.
    EXPECT_EQ(rules::StepsFor(match.gc->CurrentPosition(), *match.gc->rulesBoard, 0), 0);
    match.Dice("red").outcome = 0;
    match.Throw(6);
    match.Move("red 1");
    match.Settle();
    // The six only brings the piece home to its yard, in one leap; entering the path takes a later
    // throw.
    EXPECT_EQ(match.CellOf("red 1"), YardOf("red 1"));
    EXPECT_EQ(match.Events("leap").size(), 1u);
    EXPECT_EQ(Count(match.Events("sound"), "id", SoundController::RETURN), 1);
    EXPECT_EQ(match.game().diceController.turn, "red") << "the six keeps the turn";
}

// Red's stack on a star (red 2 trapped under yellow 1 under red 1) after a six, tapped by the
// player: the star cell.
SquareController& TapRedsTrappedStack(Match& match) {
    const int star = PathCell("red", 8);
    Position position;
    position.at = {{"red 2", star}, {"yellow 1", star}, {"red 1", star}};
    position.stack = {{"red 2", 1}, {"yellow 1", 2}, {"red 1", 3}};
    match.Load(position);
    // An EXPECT and not an ASSERT, since gtest's fatal assertions can only be used in functions
    // returning void, and this one returns the cell.
    EXPECT_TRUE(match.Piece("red 2").IsTrapped());
    match.Throw(6);
    match.runtime().Frame();
    SquareController& cell = *match.Piece("red 1").Cell();
    match.runtime().TapObject(cell.object());
    return cell;
}

TEST(Moves, ATapOnAStackWithATrappedPieceOffersTheChoice) {
    Match match;
    const int star = TapRedsTrappedStack(match).myIndex;
    engine::Object* selector = match.game().stackedPiecesSelector.instance.get();
    ASSERT_NE(selector, nullptr) << "the choice is shown instead of a move";
    EXPECT_TRUE(selector->activeInHierarchy());
    // Red 1 lies on top and could use the six, but the tap must not have started it walking.
    EXPECT_EQ(match.Piece("red 1").outcome, 0);
    // The second child of the selector stands for red 2, as the check below shows: it moves to
    // path cell 9 and red 1 stays.
    match.runtime().TapObject(selector->GetChild(1));
    match.Settle();
    EXPECT_EQ(match.CellOf("red 2"), PathCell("red", 9)) << "the trapped one took one step";
    EXPECT_EQ(match.CellOf("red 1"), star);
    // The selector is hidden, not destroyed, so the pointer taken before the tap can still be read
    // here.
    EXPECT_FALSE(selector->activeSelf());
}

TEST(Moves, WhatATapOnOrNextToAStarPicksDoesNotFollowTheClosingTrap) {
    Match match;
    SquareController& cell = TapRedsTrappedStack(match);
    ASSERT_NE(match.game().stackedPiecesSelector.instance.get(), nullptr) << "the choice is shown";
    // Points in the star's own frame, in cells: its two halves, then its four neighbours.
    const engine::Vec2 points[] = {{-0.4f, 0}, {-0.15f, 0.3f}, {0.15f, -0.3f}, {0.4f, 0},
                                   {-1, 0},    {1, 0},         {0, -1},        {0, 1}};
    // Points are given in cell widths, so {-0.4, 0} lies four tenths of a width left of the
    // centre. They are scaled by the width first and then carried to world coordinates by the
    // cell's matrix.
    const float size = cell.object().size().x;
    // Names what a tap would hit at each point, in the order of `points`, so two results can be
    // compared as a whole.
    const auto caught = [&] {
        std::vector<std::string> names;
        for (const engine::Vec2 p : points) {
            const engine::Object* hit =
                match.runtime().HitTest(cell.object().WorldMatrix().Apply(p * size));
            names.push_back(hit ? hit->name() : "nothing");
        }
        return names;
    };
    const std::vector<std::string> atRest = caught();
    // Both halves must be reachable at rest; otherwise the frame-by-frame comparison could pass
    // with one of them never hit.
    for (const char* half : {"Top", "Below"})
        EXPECT_NE(std::find(atRest.begin(), atRest.end(), half), atRest.end()) << half;
    // The first four points lie inside the star and the last four on its neighbours, hence the
    // offset of 4. Neither half may reach out over a neighbour.
    EXPECT_EQ(std::count(atRest.begin() + 4, atRest.end(), "Top") +
                  std::count(atRest.begin() + 4, atRest.end(), "Below"),
              0)
        << "the neighbours take their own taps";
    cell.AnimateTrap(true);  // the cage closes from four times the cell's size
    // The comparison comes before the frame advances, so frame 0 is the cage at its widest. The
    // assertion stops at the first frame that differs.
    for (int frame = 0; frame < 40; ++frame) {
        ASSERT_EQ(caught(), atRest) << "frame " << frame << " of the closing trap";
        match.runtime().Frame();
    }
}

TEST(Moves, AChoiceTheGameOfferedIsAnsweredWithThePieceThePlayersRulesPreferOnEverySide) {
    const std::vector<std::string> colours = {"red", "green", "yellow", "blue"};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::string& colour = colours[i];
        // The next colour round the list, wrapping from blue to red, supplies the piece that lies
        // between the two own ones.
        const std::string& other = colours[(i + 1) % colours.size()];
        const std::string top = colour + " 1", below = colour + " 2";
        const int star = PathCell(colour, 8);
        Match match;
        Position position;
        position.sides = colours;
        position.turn = colour;
        // Both movable pieces on one star: the choice cannot matter, so the game presses the
        // cell for the player, which offers the choice between them.
        position.at = {{below, star},
                       {other + " 1", star},
                       {top, star},
                       {colour + " 3", PathCell(colour, -1)},
                       {colour + " 4", PathCell(colour, -1)}};
        // Pieces 3 and 4 stand on the last path cell and cannot move, which leaves the two on the
        // star. Top (3) is free and below (1) is trapped under the other colour, yet a six moves
        // either.
        position.stack = {{below, 1}, {other + " 1", 2}, {top, 3}};
        match.Load(position);
        ASSERT_TRUE(match.Piece(top).Cell()->object().CompareTag("star")) << colour;
        ASSERT_TRUE(match.Piece(below).IsTrapped()) << colour;
        match.Piece(top).Cell()->AnimateTrap(true);  // closed as when a walk traps
        match.Settle();
        match.runtime().CreateObject("LocalPlayer").AddComponent<LocalPlayer>().gc = match.gc;
        match.Throw(6);
        DiceController& dice = match.Dice(colour);
        // The preference is read now, while the six is held and both pieces are still on the star;
        // after the move the same question would be about another position.
        PieceController* preferred = quartet::ComputerPlayer::GetRuledPiece(dice);
        ASSERT_NE(preferred, nullptr) << colour;
        match.Advance(1.3);
        ASSERT_NE(match.game().stackedPiecesSelector.instance.get(), nullptr)
            << colour << ": the choice is offered";
        // No tap is made by the test in this time, so the choice has to be answered by the game
        // itself.
        match.Advance(2.2);
        const std::string& left = preferred->object().name();
        const std::string& stayed = left == top ? below : top;
        // Only leaving the star is checked, because the distance depends on the piece: six steps
        // for the top one, one for the trapped one.
        EXPECT_NE(match.CellOf(left), star) << colour << ": " << left << " was preferred";
        EXPECT_EQ(match.CellOf(stayed), star) << colour;
    }
}

TEST(Moves, AWalkEndingOnTheFinalCellKeepsTheTurn) {
    Match match;
    Position position;
    // Index -2 is one step before the final cell, so a two would overshoot and only a one fits. A
    // one earns no further throw by its value, so the turn kept below comes from reaching the
    // final cell.
    position.at = {{"red 1", PathCell("red", -2)}};
    match.Load(position);
    match.Dice("red").outcome = 2;
    EXPECT_FALSE(match.Piece("red 1").MeetsPrntRequirement()) << "no overshooting the final";
    match.Dice("red").outcome = 0;
    match.Throw(1);
    match.Move("red 1");
    match.Settle();
    EXPECT_EQ(match.CellOf("red 1"), PathCell("red", -1));
    EXPECT_EQ(Count(match.Events("sound"), "id", SoundController::ENTRY), 1);
    EXPECT_EQ(match.game().diceController.turn, "red");
}

TEST(Moves, EverySecondWalkOntoAFinalCellAsksForAnInterstitial) {
    Match match;
    engine::MainThreadQueue& queue = match.runtime().mainThread();
    WorldServices services;
    services.advertising = std::make_shared<services::Advertising>(
        std::make_shared<services::InMemoryAdSource>(queue));
    game::online::UseServices(match.game(), services);
    Position position;
    for (const char* piece : {"red 1", "red 2", "red 3"}) position.at[piece] = PathCell("red", -2);
    match.Load(position);
    // Must exist before the first throw, since the requests for an ad are counted from the lines
    // it collects.
    testsupport::ErrorLog log(true);
    // Either line counts as a request, so the result does not depend on whether an ad had loaded
    // by then.
    auto asks = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
            return l == "Showing interstitial ad." || l == "Interstitial ad is not ready yet.";
        });
    };
    std::vector<long> asked;
    // Each piece reaches the final cell with a one and so keeps red's turn, which lets three
    // throws follow one another. The differences in the count are 0, 1 and 0: only the second walk
    // asks.
    for (const char* piece : {"red 1", "red 2", "red 3"}) {
        const auto before = asks();
        match.Throw(1);
        match.Move(piece);
        match.Settle();
        asked.push_back(asks() - before);
    }
    EXPECT_EQ(asked, (std::vector<long>{0, 1, 0}));
}

TEST(Moves, UnderThePrisonRuleTheYardOpensOnAFiveOnly) {
    Match match;
    match.Load(Position{}, GameSetting::PRISON_RULE);
    // The rule is set on the game's settings as well as passed to Load.
    match.game().gameSetting.gameRule = GameSetting::PRISON_RULE;
    match.Dice("red").outcome = 6;
    EXPECT_FALSE(match.Piece("red 1").MeetsPrntRequirement());
    match.Dice("red").outcome = 0;
    match.Throw(5);
    match.Move("red 1");
    match.Settle();
    // The five opens the yard and is used up by that: the piece stands on the first path cell, not
    // five further on.
    EXPECT_EQ(match.CellOf("red 1"), PathCell("red", 0));
    // Reached even when a check above fails, since they are all EXPECTs and do not leave the test.
    match.game().gameSetting.gameRule = GameSetting::CLASSIC_RULE;
}

}  // namespace

namespace {

using namespace boardtest;

// Red 1 was the piece on top; once it walks off with a two, yellow 1 is free without having moved,
// and the cell's trap overlay goes off.
TEST(Traps, LeavingAStarReleasesWhatWasTrappedThere) {
    const int star = PathCell("red", 8);
    Match match;
    Position position;
    position.at = {{"yellow 1", star}, {"red 1", star}};
    position.stack = {{"yellow 1", 1}, {"red 1", 2}};
    match.Load(position);
    ASSERT_TRUE(match.Piece("yellow 1").IsTrapped());
    match.Throw(2);
    match.Move("red 1");
    match.Settle();
    EXPECT_FALSE(match.Piece("yellow 1").IsTrapped());
    EXPECT_FALSE(match.Piece("yellow 1").Cell()->trap->activeSelf());
}

// Three trappings of the same piece: the first after 5.2 free seconds is stamped, the second after
// 2 is not, the third after 5.2 is. The trapping itself happens each time; only the stamp is held
// back.
TEST(Traps, TheTrappedStampShowsAtMostOncePerFiveUntrappedSeconds) {
    const int star = PathCell("red", 8);
    Match match;
    Position position;
    position.at = {{"yellow 1", star}, {"red 1", PathCell("red", 5)}};
    match.Load(position);
    // Lets more than five untrapped seconds pass after loading, so the first trapping is due a
    // stamp.
    match.Advance(5.2);
    match.Throw(3);
    match.Move("red 1");
    match.Settle();
    ASSERT_TRUE(match.Piece("yellow 1").IsTrapped());
    EXPECT_EQ(match.Stamps("yellow"), std::vector<std::string>{"TRAPPED"});
    SquareController& cell = *match.Piece("yellow 1").Cell();
    // Only the flag is cleared; the piece still lies under red 1, so TrapChildren finds it and
    // traps it again.
    match.Piece("yellow 1").trapped = false;  // released for a while
    match.Advance(2);
    cell.TrapChildren();
    EXPECT_TRUE(match.Piece("yellow 1").IsTrapped());
    EXPECT_EQ(match.Stamps("yellow").size(), 1u) << "trapped again within five seconds";
    match.Piece("yellow 1").trapped = false;
    match.Advance(5.2);
    cell.TrapChildren();
    EXPECT_EQ(match.Stamps("yellow").size(), 2u);
}

}  // namespace
