// Throwing: who may throw, what an accepted throw sets, and the draw with its help throw after
// three tries with every piece in the yard, read from a scripted random source.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "RulesKit.hpp"
#include "rules/Rules.hpp"

namespace rulestest {
namespace {

// A random source that answers from a script and notes every range it was asked for.
class Script {
  public:
    explicit Script(std::deque<int> answers) : answers_(std::move(answers)) {}
    // The upper end is exclusive, so a call with 1 and 7 is noted as "1-6 ". The range is noted
    // before the checks, so it is kept even when the call then throws.
    int operator()(int lo, int hi) {
        asked += std::to_string(lo) + "-" + std::to_string(hi - 1) + " ";
        // Throwing also ends a test loop that draws more often than expected, which would
        // otherwise have no answer to go on with.
        if (answers_.empty()) throw std::logic_error("the script has run out");
        const int value = answers_.front();
        answers_.pop_front();
        // A value outside the range means that the script and the draws are out of step, as when
        // an ordinary 2 is read where a help throw asks for 5-6.
        if (value < lo || value >= hi) throw std::logic_error("scripted value out of range");
        return value;
    }
    std::string asked;

  private:
    std::deque<int> answers_;
};

struct DrawCase {
    const char* name;
    int tries;
    // When false, red 2 is put on the way, which is enough to rule out a help throw however many
    // tries there are.
    bool inYard;
    bool firstSix;
    std::deque<int> script;
    int value;
    // False when the value is not the plain draw, as with a help throw or a forced first six.
    bool fair;
    // The count after the draw alone; accepting the throw adds one more.
    int triesAfter;
    const char* asked;
};

// With three tries in the yard the ordinary draw of 2 is still made, then replaced by a 5 from
// 5-6, and the count goes back to 1. A forced first six likewise uses up its ordinary draw, and it
// is given only while the count is 0.
TEST(DrawThrow, DrawsOrdinaryHelpAndFirstThrows) {
    for (const DrawCase& c : {
             DrawCase{"Ordinary", 0, true, false, {4}, 4, true, 0, "1-6 "},
             DrawCase{"TwoTriesInTheYardGetNoHelp", 2, true, false, {3}, 3, true, 2, "1-6 "},
             DrawCase{"ThreeTriesInTheYardHelpWithAFive",
                      3,
                      true,
                      false,
                      {2, 5},
                      5,
                      false,
                      1,
                      "1-6 5-6 "},
             DrawCase{"AHelpSixRestartsTheCount", 7, true, false, {1, 6}, 6, false, 0, "1-6 5-6 "},
             DrawCase{"APieceOutOfTheYardGetsNoHelp", 5, false, false, {2}, 2, true, 5, "1-6 "},
             DrawCase{"TheFirstThrowIsASix", 0, true, true, {2}, 6, false, 1, "1-6 "},
             DrawCase{"OnlyTheFirstThrowIsASix", 1, false, true, {2}, 2, true, 1, "1-6 "},
         }) {
        SCOPED_TRACE(c.name);
        Position p = c.inYard ? At({}) : At({{P(R, 2), Way(R, 1)}});
        p.Side(R).tries = c.tries;
        Script script(c.script);
        const Drawn drawn = DrawThrow(p, Classic(), R, script, c.firstSix);
        EXPECT_EQ(drawn.value, c.value);
        EXPECT_EQ(drawn.fair, c.fair);
        EXPECT_EQ(p.Side(R).tries, c.triesAfter);
        EXPECT_EQ(script.asked, c.asked);
    }
}

// Red, all in the yard, throws again and again; its lost throws pass the turn to yellow,
// whose throws are lost too. After a help five comes an ordinary throw, then help again.
TEST(DrawThrow, AlternatesHelpWithOrdinaryThrowsAfterAFive) {
    Position p = At({}, R, {R, Y});
    Script script({1, 2, 3, 4, 5, 2, 1, 5, 3, 4, 6});
    std::string fairness;
    // Red's accepted throws take the count from 0 to 3, so its fourth draw is a help throw. That
    // five sets the count to 1 and accepting it makes 2; one ordinary throw makes 3, and help is
    // due again. Hence three ordinary throws, then help and ordinary by turns.
    while (p.Side(R).held == 0 && p.CellOf(P(R, 1)) == Classic().Yard(P(R, 1))) {
        if (p.turn == Y) {
            AcceptThrow(p, Y, 1);
            ASSERT_EQ(Kinds(SettleUnusable(p, Classic(), Y)), "Lost Pass");
            continue;
        }
        const Drawn drawn = DrawThrow(p, Classic(), R, script, false);
        fairness += drawn.fair ? 'o' : 'h';
        ASSERT_FALSE(AcceptThrow(p, R, drawn.value).empty());
        // Leaves with the six still held, because it is usable and the play after the loop needs
        // it.
        if (drawn.value == 6) break;
        ASSERT_EQ(Kinds(SettleUnusable(p, Classic(), R)), "Lost Pass");
    }
    EXPECT_EQ(fairness, "ooohohoh");
    EXPECT_EQ(script.asked, "1-6 1-6 1-6 1-6 5-6 1-6 1-6 5-6 1-6 1-6 5-6 ");
    EXPECT_EQ(Kinds(Play(p, Classic(), P(R, 1))), "Leap Pass");
    EXPECT_EQ(p.turn, R);
}

struct AcceptCase {
    const char* name;
    Color side;
    int value;
    bool accepted;
};

TEST(AcceptThrow, OnlyTheSideOnTurnInTheMatchWithoutAThrowThrowsOneToSix) {
    for (const AcceptCase& c : {
             AcceptCase{"OnTurn", R, 4, true},
             AcceptCase{"OffTurn", G, 4, false},
             AcceptCase{"Zero", R, 0, false},
             AcceptCase{"Seven", R, 7, false},
             AcceptCase{"NegativeValue", R, -1, false},
         }) {
        SCOPED_TRACE(c.name);
        Position p = At({});
        // A refusal must leave the whole position as it was, the tries included, not merely return
        // no events.
        const Position before = p;
        const Events events = AcceptThrow(p, c.side, c.value);
        if (!c.accepted) {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(p, before);
            continue;
        }
        EXPECT_EQ(Kinds(events), "Throw");
        EXPECT_EQ(p.Side(c.side).held, c.value);
        EXPECT_EQ(p.Side(c.side).tries, 1);
    }
}

TEST(AcceptThrow, IsRefusedWhileAThrowIsHeldOrTheSideIsOut) {
    Position p = At({});
    AcceptThrow(p, R, 2);
    EXPECT_TRUE(AcceptThrow(p, R, 3).empty());
    EXPECT_EQ(p.Side(R).held, 2);
    // Green is on turn but was never in the match, so being on turn is not enough to throw.
    Position out = At({}, G, {R, Y});
    EXPECT_FALSE(MayThrow(out, G));
    EXPECT_TRUE(AcceptThrow(out, G, 3).empty());
    Position finished = At({}, G);
    // Green still counts as playing here; its place in the ranking alone must stop the throw.
    finished.ranking = {G};
    EXPECT_TRUE(AcceptThrow(finished, G, 3).empty());
}

TEST(AcceptThrow, ASixGivesAnotherThrowAndAFreshThrowIsTheSidesOwn) {
    Position p = At({});
    // A mark left from an earlier throw. If it stayed, red's own new throw would count as handed
    // over and could not be passed on to an imprisoner.
    p.Side(R).handedOver = true;
    AcceptThrow(p, R, 6);
    EXPECT_TRUE(p.Side(R).extraTurn);
    EXPECT_FALSE(p.Side(R).handedOver);
}

}  // namespace
}  // namespace rulestest
