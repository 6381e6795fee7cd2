// Finishing: medals in finishing order, the end of the match, the ranking window, and the
// stored snapshot removed when the match or this user's side is done.
#include <gtest/gtest.h>

#include <cmath>

#include "BoardTestKit.hpp"
#include "engine/Graphics.hpp"

namespace {

using namespace boardtest;

// Every listed side has three pieces home and its fourth one step before its final cell.
Position OneStepFromTheEnd(std::vector<std::string> sides) {
    Position position;
    position.sides = sides;
    // The first side listed has the turn, so a test lists the sides in the order in which they are
    // to finish.
    position.turn = sides.front();
    for (const auto& color : sides)
        for (int n = 1; n <= 4; ++n)
            position.at[color + " " + std::to_string(n)] = PathCell(color, n == 4 ? -2 : -1);
    return position;
}

// Plays a finish through a real throw and move: a one takes the fourth piece from path index -2 to
// -1. The side must have the turn. A failed assertion here leaves this helper, not the calling
// test. The 2.5 seconds after settling give the medal and the pass of the turn time to happen.
void Finish(Match& match, const std::string& color) {
    ASSERT_EQ(match.game().diceController.turn, color);
    match.Throw(1);
    match.Move(color + " 4");
    match.Settle();
    match.Advance(2.5);
}

TEST(MatchEnd, InATwoSideMatchTheFirstFinisherEndsIt) {
    Match match;
    match.Load(OneStepFromTheEnd({"red", "yellow"}));
    // A stand-alone entry is stored by hand, so that its removal at the end of the match can be
    // seen.
    match.runtime().settings().SetString("gameData1", "{}");
    Finish(match, "red");
    // Yellow is ranked without finishing: once one side is left, it takes the last place and the
    // match is over.
    EXPECT_EQ(match.game().gameSetting.rankingList, (std::vector<std::string>{"red", "yellow"}));
    EXPECT_FALSE(match.game().gameController.onGame);
    EXPECT_EQ(match.game().diceController.turn, "");
    EXPECT_FALSE(match.runtime().settings().HasKey("gameData1"));
    engine::Object* place = match.gc->GetDancingPlace("red");
    ASSERT_TRUE(place->activeSelf());
    EXPECT_EQ(place->GetChild(0).name(), "Gold medal");
    // The ranking rows are checked after a further wait, as they follow the medal.
    match.Advance(4);
    EXPECT_EQ(match.gc->rankingWindow->childCount(), 2u);
    engine::Object* window = match.gc->rankingWindow->parent();
    EXPECT_TRUE(window->activeInHierarchy());
    // The Home button needs a registered scene to go to; the new scene's name is read after one
    // more frame.
    match.runtime().RegisterScene("Home", [](engine::Runtime& r) { r.CreateObject("Home"); });
    ASSERT_NE(match.runtime().TapObject(*window->Find("Home")), nullptr);
    match.runtime().Frame();
    EXPECT_EQ(match.runtime().sceneName(), "Home");
}

TEST(MatchEnd, FourSidesGetGoldSilverBronzeAndNoMedal) {
    Match match;
    match.Load(OneStepFromTheEnd({"red", "green", "yellow", "blue"}));
    Finish(match, "red");
    Finish(match, "green");
    EXPECT_TRUE(match.game().gameController.onGame) << "two sides are still playing";
    Finish(match, "yellow");
    EXPECT_EQ(match.game().gameSetting.rankingList,
              (std::vector<std::string>{"red", "green", "yellow", "blue"}));
    EXPECT_EQ(match.gc->GetDancingPlace("green")->GetChild(0).name(), "Silver medal");
    EXPECT_EQ(match.gc->GetDancingPlace("yellow")->GetChild(0).name(), "Bronze medal");
    match.Advance(4);
    auto& rows = *match.gc->rankingWindow;
    ASSERT_EQ(rows.childCount(), 4u);
    const char* medals[] = {"Gold medal", "Silver medal", "Bronze medal", "No medal"};
    const char* names[] = {"Red", "Green", "Yellow", "Blue"};
    for (std::size_t i = 0; i < 4; ++i) {
        engine::Object& row = rows.GetChild(i);
        EXPECT_EQ(row.GetChild(0).GetChild(0).GetComponent<engine::Text>()->text,
                  std::to_string(i + 1));
        // No panel names these sides, so each row names its colour.
        EXPECT_EQ(row.GetChild(2).GetComponent<engine::Text>()->text, names[i]);
        engine::Object& medal = row.GetChild(row.childCount() - 1);
        EXPECT_EQ(medal.name(), medals[i]);
        // Readable, and inside its row.
        const float drawn = medal.size().y * medal.localScale().y;
        EXPECT_GE(drawn, 0.6f * row.size().y) << medals[i];
        EXPECT_LE(drawn, row.size().y) << medals[i];
        EXPECT_LE(std::fabs(medal.localPosition().x) + drawn / 2, row.size().x / 2) << medals[i];
    }
}

TEST(MatchEnd, SidesFinishingWhileTheMedalBeforeStillGrowsGetTheirOwnInTurn) {
    // How closely finishes follow each other differs between the devices of an online
    // match (each replays the others when their entries arrive): every device must still
    // end with the same medals and the finished sides off the board.
    for (const double gap : {0.0, 0.5, 1.1, 3.0}) {
        SCOPED_TRACE(testing::Message() << "finishes " << gap << " s apart");
        Match match;
        match.Load(OneStepFromTheEnd({"red", "green", "yellow", "blue"}));
        const char* order[] = {"green", "red", "blue"};
        for (const char* color : order) {
            // The last piece arrives without a walk: the rules finish the side as they find it.
            PieceController& last = match.Piece(std::string(color) + " 4");
            match.gc->CellAt(PathCell(color, -1))->SpawnChild(last.object());
            match.gc->ShowFinish(color);
            match.Advance(gap);
        }
        match.Advance(8);
        EXPECT_EQ(match.game().gameSetting.rankingList,
                  (std::vector<std::string>{"green", "red", "blue", "yellow"}));
        const char* medals[] = {"Gold medal", "Silver medal", "Bronze medal"};
        for (std::size_t i = 0; i < 3; ++i) {
            engine::Object* place = match.gc->GetDancingPlace(order[i]);
            ASSERT_GT(place->childCount(), 0u) << order[i];
            EXPECT_EQ(place->GetChild(0).name(), medals[i]) << order[i];
            EXPECT_FALSE(match.game().gameSetting.IsPlaying(order[i])) << "still on the board";
        }
        EXPECT_EQ(match.gc->rankingWindow->childCount(), 4u) << "the ranking window opened";
    }
}

TEST(MatchEnd, ThisUsersFinishReplacesTheSnapshotWithoutItsSide) {
    Match match;
    Position position = OneStepFromTheEnd({"red", "green", "yellow"});
    // Green's fourth piece is set back to path cell 3, so green still has a way to go when red
    // finishes.
    position.at["green 4"] = PathCell("green", 3);
    match.Load(position);
    match.runtime().settings().SetString("gameData1", "{}");
    Finish(match, "red");
    EXPECT_TRUE(match.game().gameController.onGame);
    EXPECT_EQ(match.game().diceController.turn, "green");
    // The key was deleted when red finished; the pass of the turn right after wrote it anew.
    const std::string saved = match.runtime().settings().GetString("gameData1");
    // Red must be gone as a side but still be listed in the ranking, otherwise a resumed match
    // would not know that the first place is taken.
    EXPECT_EQ(saved.find("\"red\":{"), std::string::npos) << "a finished side is left out";
    EXPECT_NE(saved.find("\"t\":\"green\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"rL\":[\"red\"]"), std::string::npos) << saved;
}

TEST(MatchEnd, AResumedMatchGivesTheNextFinisherTheNextMedal) {
    Match match;
    Position position = OneStepFromTheEnd({"red", "green", "yellow"});
    // The ranking and the board have to agree: red is listed as finished, so its fourth piece is
    // moved home too, and the turn starts with green.
    position.ranking = {"red"};
    position.at["red 4"] = PathCell("red", -1);
    position.turn = "green";
    match.Load(position);
    // Loading alone puts the gold medal back on red's place, before anyone moves. Green's finish
    // must then count on from there and not hand out a second gold.
    EXPECT_EQ(match.gc->GetDancingPlace("red")->GetChild(0).name(), "Gold medal");
    Finish(match, "green");
    EXPECT_EQ(match.gc->GetDancingPlace("green")->GetChild(0).name(), "Silver medal");
    EXPECT_FALSE(match.game().gameController.onGame) << "only yellow is left";
}

}  // namespace

namespace {

// The turn passes as a side's last piece comes in, before its walk ends: a throw the next side
// makes meanwhile (on a device replaying it, or once the die is free) stays its throw.
TEST(MatchEnd, AThrowMadeWhileTheFinishingWalkEndsIsKept) {
    Match match;
    match.Load(OneStepFromTheEnd({"red", "yellow", "blue"}));
    match.Throw(1);
    match.Move("red 4");
    match.runtime().RunUntil([&] { return match.game().diceController.turn != "red"; }, 5);
    ASSERT_EQ(match.game().diceController.turn, "yellow") << "passed as the piece comes in";
    ASSERT_GT(match.Piece("red 4").outcome, 0) << "the walk is still under way";
    DiceController& yellow = match.Dice("yellow");
    match.game().gameController.animating = false;  // another animation ended meanwhile
    yellow.testOutcome = 5;
    yellow.OnClick();
    yellow.testOutcome = 0;
    ASSERT_EQ(yellow.GetOutcome(), 5);
    match.runtime().RunUntil([&] { return match.Piece("red 4").outcome <= 0; }, 5);
    EXPECT_EQ(yellow.GetOutcome(), 5);
    EXPECT_EQ(match.game().diceController.turn, "yellow");
}

}  // namespace
