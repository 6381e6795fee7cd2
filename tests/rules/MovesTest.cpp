// One move at a time on the shipped board: what a throw lets a piece do, the walk and the leap,
// captures on ordinary cells, traps on star cells, the final cell and the finish of a side.
#include <gtest/gtest.h>

#include <algorithm>

#include "RulesKit.hpp"
#include "rules/Rules.hpp"

namespace rulestest {
namespace {

// The shipped board's cells the cases below rely on.
TEST(ClassicWay, HasTheCellsTheCasesUse) {
    // The cases name cells by their index on red's way, so a change to the board data could
    // quietly alter what they test. These checks fail first and point at the board instead of the
    // rules.
    const Board& b = Classic();
    EXPECT_TRUE(b.Cell(Way(R, 0)).trapping);
    EXPECT_TRUE(b.Cell(Way(R, 8)).trapping);
    // Landing captures only away from the stars, so the capture cases end on cells of this range,
    // such as 5 and 7.
    for (int k = 1; k <= 7; ++k) EXPECT_FALSE(b.Cell(Way(R, k)).star) << k;
    EXPECT_TRUE(b.Cell(FinalOf(R)).final);
    // The final cell has index -1, so a piece on -4 has three steps left and a piece on -2 has
    // one. Larger throws are refused.
    EXPECT_EQ(b.LimitsOf(Way(R, -4), R, Rule::Classic).max, 3);
    EXPECT_EQ(b.LimitsOf(Way(R, -2), R, Rule::Classic).max, 1);
    // Green must walk on along the same cells here, because the case of the trapped green piece
    // expects it to leave cell 8 for cell 9.
    EXPECT_EQ(b.Next(Way(R, 8), G), Way(R, 9));
}

// Whether a piece may move with a throw, and how many steps the throw is worth to it.
struct MayMoveCase {
    const char* name;
    std::vector<Spot> spots;
    Rule rule;
    int value;
    int piece;
    bool may;
    // What StepsFor answers, which alone does not tell whether the piece may move. A shut yard or
    // the final cell still reports the full throw, while a trapped or caught piece reports 1 for a
    // six and 0 for a five.
    int steps;
};

void PrintTo(const MayMoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MayMoveWith : public testing::TestWithParam<MayMoveCase> {};

TEST_P(MayMoveWith, Throw) {
    const MayMoveCase& c = GetParam();
    // The side on turn follows from the piece, so the cases that move green need no field of their
    // own for it.
    const Color side = SideOf(c.piece);
    Position p = At(c.spots, side, {R, G, Y, B}, c.rule);
    ASSERT_FALSE(AcceptThrow(p, side, c.value).empty());
    EXPECT_EQ(MayMove(p, Classic(), c.piece), c.may);
    const auto movable = MovablePieces(p, Classic(), side);
    // MovablePieces must agree with MayMove and list a movable piece exactly once, which a plain
    // search would not show.
    EXPECT_EQ(std::count(movable.begin(), movable.end(), c.piece), c.may ? 1 : 0);
    EXPECT_EQ(StepsFor(p, Classic(), c.piece), c.steps);
    // Play has to refuse by itself, returning no events, even when its caller did not ask MayMove
    // first.
    if (!c.may) {
        EXPECT_TRUE(Play(p, Classic(), c.piece).empty()) << "a refused piece moved";
    }
}

// The rule decides which throw opens the yard: a six under Classic, a five under Prison, and a six
// does not open it there. In the home column the throw must fit: from way cell -4 a three lands on
// the final cell, and a four is refused outright, not cut short.
INSTANTIATE_TEST_SUITE_P(
    Moves, MayMoveWith,
    testing::Values(
        MayMoveCase{"YardOpensWithASix", {}, Rule::Classic, 6, P(R, 1), true, 6},
        MayMoveCase{"YardStaysShutForAFive", {}, Rule::Classic, 5, P(R, 1), false, 5},
        MayMoveCase{"PrisonRuleYardOpensWithAFive", {}, Rule::Prison, 5, P(R, 2), true, 5},
        MayMoveCase{"PrisonRuleYardStaysShutForASix", {}, Rule::Prison, 6, P(R, 2), false, 6},
        MayMoveCase{
            "TrackPieceMovesWithAOne", {{P(R, 1), Way(R, 3)}}, Rule::Classic, 1, P(R, 1), true, 1},
        MayMoveCase{"TrappedPieceMovesOneStepWithASix",
                    {{P(G, 1), Way(R, 8)}, {P(R, 1), Way(R, 8)}},
                    Rule::Classic,
                    6,
                    P(G, 1),
                    true,
                    1},
        MayMoveCase{"TrappedPieceStaysForAFive",
                    {{P(G, 1), Way(R, 8)}, {P(R, 1), Way(R, 8)}},
                    Rule::Classic,
                    5,
                    P(G, 1),
                    false,
                    0},
        MayMoveCase{"CaughtPieceLeavesWithASix",
                    {{P(R, 1), Prison(G, R)}},
                    Rule::Classic,
                    6,
                    P(R, 1),
                    true,
                    1},
        MayMoveCase{"CaughtPieceStaysForAFive",
                    {{P(R, 1), Prison(G, R)}},
                    Rule::Classic,
                    5,
                    P(R, 1),
                    false,
                    0},
        MayMoveCase{"FinalCellNeverMovesWithASix",
                    {{P(R, 1), FinalOf(R)}},
                    Rule::Classic,
                    6,
                    P(R, 1),
                    false,
                    6},
        MayMoveCase{"FinalCellNeverMovesWithAOne",
                    {{P(R, 1), FinalOf(R)}},
                    Rule::Classic,
                    1,
                    P(R, 1),
                    false,
                    1},
        MayMoveCase{"HomeColumnAdmitsAThrowThatReachesTheFinal",
                    {{P(R, 1), Way(R, -4)}},
                    Rule::Classic,
                    3,
                    P(R, 1),
                    true,
                    3},
        MayMoveCase{"HomeColumnRefusesAThrowBeyondTheFinal",
                    {{P(R, 1), Way(R, -4)}},
                    Rule::Classic,
                    4,
                    P(R, 1),
                    false,
                    4}),
    [](const auto& info) { return std::string(info.param.name); });

// One throw played with one piece: the events in order, where pieces end, who is on turn and
// whether the mover keeps an extra throw.
struct MoveCase {
    const char* name;
    // Listed from the bottom up: of two pieces given the same cell, the later one lies on top.
    // Which pieces end up trapped depends on this order.
    std::vector<Spot> spots = {};
    int value;
    int piece;
    // The whole event sequence, so an extra, absent or misplaced event fails the case. Pass comes
    // before Trap and Capture, and it appears after a six as well, although the same side is then
    // on turn again.
    const char* kinds;
    // Only the pieces named here have their cells checked; the test does not notice where others
    // end.
    std::vector<Spot> after;
    std::optional<Color> turn;
    // Set when a side earns a further throw while the turn is already its own. After a three the
    // turn passes to green, and a first capture merely takes it back, leaving the flag false; a
    // second capture in the same move sets it. After a six the turn never left red, so one capture
    // is enough.
    bool extraTurn = false;
    // The complete list of trapped pieces: any piece not named must be free. A case that leaves it
    // empty therefore also proves that old traps were lifted, as when red 1 leaves cell 8 and
    // green 1 is freed.
    std::vector<int> trapped = {};
    Rule rule = Rule::Classic;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class Move : public testing::TestWithParam<MoveCase> {};

TEST_P(Move, Plays) {
    const MoveCase& c = GetParam();
    const Color side = SideOf(c.piece);
    Position p = At(c.spots, side, {R, G, Y, B}, c.rule);
    const Events events = ThrowAndPlay(p, side, c.value, c.piece);
    EXPECT_EQ(Kinds(events), c.kinds);
    for (const Spot& s : c.after)
        EXPECT_EQ(p.CellOf(s.piece), s.cell) << Classic().PieceName(s.piece);
    EXPECT_EQ(p.turn, c.turn);
    EXPECT_EQ(p.Side(side).extraTurn, c.extraTurn);
    // The throw must be used up by the move, even where the mover stays on turn; otherwise the
    // same throw could be played again.
    EXPECT_EQ(p.Side(side).held, 0);
    // Goes over all pieces, so a trap set on a bystander is noticed as well.
    for (int piece = 0; piece < kPieces; ++piece)
        EXPECT_EQ(p.IsTrapped(piece),
                  std::find(c.trapped.begin(), c.trapped.end(), piece) != c.trapped.end())
            << Classic().PieceName(piece);
    // Checks the stacks and the turn as a whole, which catches damage to pieces the case does not
    // name.
    EXPECT_EQ(Unsound(p, Classic()), "");
}

// On a star, the unbroken run of one colour at the top stays free and what lies below it is
// trapped. With red 2 under green 1, an arriving red 1 traps both, since green separates the two
// reds. With green 1 under red 2, red 1 extends red's run and only green is trapped.
INSTANTIATE_TEST_SUITE_P(
    Moves, Move,
    testing::Values(
        MoveCase{.name = "LeavingTheYardWithASixEndsOnTheEntryAndThrowsAgain",
                 .value = 6,
                 .piece = P(R, 1),
                 .kinds = "Throw Leap Pass",
                 .after = {{P(R, 1), Way(R, 0)}},
                 .turn = R},
        MoveCase{.name = "LeavingTheYardWithAFiveUnderThePrisonRulePassesTheTurn",
                 .value = 5,
                 .piece = P(R, 1),
                 .kinds = "Throw Leap Pass",
                 .after = {{P(R, 1), Way(R, 0)}},
                 .turn = G,
                 .rule = Rule::Prison},
        MoveCase{.name = "LeavingTheYardOntoAnotherColourTrapsIt",
                 .spots = {{P(G, 1), Way(R, 0)}},
                 .value = 6,
                 .piece = P(R, 1),
                 .kinds = "Throw Leap Pass Trap",
                 .after = {{P(R, 1), Way(R, 0)}, {P(G, 1), Way(R, 0)}},
                 .turn = R,
                 .trapped = {P(G, 1)}},
        MoveCase{.name = "AWalkPaysOneStepPerTrackCell",
                 .spots = {{P(R, 1), Way(R, 2)}},
                 .value = 3,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Pass",
                 .after = {{P(R, 1), Way(R, 5)}},
                 .turn = G},
        MoveCase{.name = "PassingOverPiecesCapturesNothing",
                 .spots = {{P(R, 1), Way(R, 2)}, {P(G, 1), Way(R, 3)}, {P(Y, 1), Way(R, 4)}},
                 .value = 3,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Pass",
                 .after = {{P(R, 1), Way(R, 5)}, {P(G, 1), Way(R, 3)}, {P(Y, 1), Way(R, 4)}},
                 .turn = G},
        MoveCase{.name = "ACaptureBelowSixTakesTheTurnBack",
                 .spots = {{P(R, 1), Way(R, 2)}, {P(G, 3), Way(R, 5)}},
                 .value = 3,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Pass Capture ExtraTurn",
                 .after = {{P(R, 1), Way(R, 5)}, {P(G, 3), Prison(R, G)}},
                 .turn = R},
        MoveCase{.name = "TwoCapturesAtOnceGiveTheFlagBesides",
                 .spots = {{P(R, 1), Way(R, 2)}, {P(B, 1), Way(R, 5)}, {P(B, 2), Way(R, 5)}},
                 .value = 3,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Pass Capture ExtraTurn Capture ExtraTurn",
                 .after = {{P(R, 1), Way(R, 5)}, {P(B, 1), Prison(R, B)}, {P(B, 2), Prison(R, B)}},
                 .turn = R,
                 .extraTurn = true},
        MoveCase{.name = "ACaptureWithASixGivesTheFlag",
                 .spots = {{P(R, 1), Way(R, 1)}, {P(Y, 1), Way(R, 7)}},
                 .value = 6,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Step Step Step Pass Capture ExtraTurn",
                 .after = {{P(R, 1), Way(R, 7)}, {P(Y, 1), Prison(R, Y)}},
                 .turn = R,
                 .extraTurn = true},
        MoveCase{.name = "LandingOnAStarNeverCapturesAndTrapsTheColourBelow",
                 .spots = {{P(R, 1), Way(R, 5)}, {P(G, 1), Way(R, 8)}},
                 .value = 3,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Pass Trap",
                 .after = {{P(R, 1), Way(R, 8)}, {P(G, 1), Way(R, 8)}},
                 .turn = G,
                 .trapped = {P(G, 1)}},
        MoveCase{.name = "AStarTrapsAPieceOfTheNewcomersColourBelowAnotherColour",
                 .spots = {{P(R, 1), Way(R, 5)}, {P(R, 2), Way(R, 8)}, {P(G, 1), Way(R, 8)}},
                 .value = 3,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Pass Trap Trap",
                 .after = {{P(R, 1), Way(R, 8)}},
                 .turn = G,
                 .trapped = {P(G, 1), P(R, 2)}},
        MoveCase{.name = "AStarLeavesTheTopColoursRunFree",
                 .spots = {{P(R, 1), Way(R, 5)}, {P(G, 1), Way(R, 8)}, {P(R, 2), Way(R, 8)}},
                 .value = 3,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Pass Trap",
                 .after = {{P(R, 1), Way(R, 8)}},
                 .turn = G,
                 .trapped = {P(G, 1)}},
        MoveCase{.name = "ATrappedPieceLeavesWithASixByOneStepAndThrowsAgain",
                 .spots = {{P(G, 1), Way(R, 8)}, {P(R, 1), Way(R, 8)}},
                 .value = 6,
                 .piece = P(G, 1),
                 .kinds = "Throw Step Pass",
                 .after = {{P(G, 1), Way(R, 9)}, {P(R, 1), Way(R, 8)}},
                 .turn = G},
        MoveCase{.name = "LeavingAStarFreesWhatItTrapped",
                 .spots = {{P(G, 1), Way(R, 8)}, {P(R, 1), Way(R, 8)}},
                 .value = 2,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Pass",
                 .after = {{P(R, 1), Way(R, 10)}},
                 .turn = G},
        MoveCase{.name = "ACaughtPieceLeapsToItsOwnYardWithASix",
                 .spots = {{P(R, 3), Prison(G, R)}, {P(R, 1), Prison(G, R)}},
                 .value = 6,
                 .piece = P(R, 3),
                 .kinds = "Throw Leap Pass",
                 .after = {{P(R, 3), Classic().Yard(P(R, 3))}, {P(R, 1), Prison(G, R)}},
                 .turn = R},
        MoveCase{.name = "ASixOnTheTrackGivesAnotherThrow",
                 .spots = {{P(R, 1), Way(R, 2)}},
                 .value = 6,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Step Step Step Pass",
                 .after = {{P(R, 1), Way(R, 8)}},
                 .turn = R},
        MoveCase{.name = "ReachingTheFinalCellKeepsTheTurn",
                 .spots = {{P(R, 1), Way(R, -4)}},
                 .value = 3,
                 .piece = P(R, 1),
                 .kinds = "Throw Step Step Step Arrive",
                 .after = {{P(R, 1), FinalOf(R)}},
                 .turn = R},
        MoveCase{.name = "FourOnTheFinalCellFinishTheSideAndPassTheTurn",
                 .spots = {{P(R, 1), FinalOf(R)},
                           {P(R, 2), FinalOf(R)},
                           {P(R, 3), FinalOf(R)},
                           {P(R, 4), Way(R, -2)}},
                 .value = 1,
                 .piece = P(R, 4),
                 .kinds = "Throw Step Arrive Finish Pass",
                 .after = {{P(R, 4), FinalOf(R)}},
                 .turn = G}),
    [](const auto& info) { return std::string(info.param.name); });

// A board where one track cell costs two steps to leave: a walk pays what each cell it leaves
// requires, and stops unpaid on a cell that does not admit the steps left.
struct CostCase {
    // From and to are indexes on red's way, not cell numbers of the board; Way turns them into
    // cells.
    int from;
    int value;
    int to;
    const char* kinds;
};

// Leaving way cell 2 costs two here and other cells one. From 1 with a three, one step is paid to
// reach 2 and the remaining two to reach 3. From 1 with a two, one is left on reaching 2, which is
// too little to leave it, so the walk ends there and the rest is lost.
TEST(Walk, CostsEachCellsRequiredOutcome) {
    const int dear = Way(R, 2);
    // The edit works on freshly loaded data, so the board shared through Classic stays as it is.
    // Cell numbers are unchanged, and Way and At can still be used for this board.
    const Board b = ClassicWith([&](quartet::BoardData& data) { data.cells.at(dear).req = 2; });
    for (const CostCase c :
         {CostCase{2, 3, 4, "Step Step Pass"}, CostCase{1, 3, 3, "Step Step Pass"},
          CostCase{2, 2, 3, "Step Pass"}, CostCase{1, 2, 2, "Step Pass"},
          CostCase{3, 3, 6, "Step Step Step Pass"}}) {
        SCOPED_TRACE("from way cell " + std::to_string(c.from) + " with " +
                     std::to_string(c.value));
        Position p = At({{P(R, 1), Way(R, c.from)}});
        // ThrowAndPlay would play on the shipped board, so the throw and the move are made
        // separately here and the move gets the edited board.
        ASSERT_FALSE(AcceptThrow(p, R, c.value).empty());
        EXPECT_EQ(Kinds(Play(p, b, P(R, 1))), c.kinds);
        EXPECT_EQ(p.CellOf(P(R, 1)), Way(R, c.to));
        // No throw here is a six and nothing is captured, so the turn goes to green even when the
        // walk stopped early.
        EXPECT_EQ(p.turn, G);
    }
}

// Blue 2 lies on blue 1, so it is taken first and ends at the bottom of the prison: the stack is
// turned over on the way.
TEST(Capture, SendsThePiecesToTheCapturersPrisonTopFirst) {
    Position p = At({{P(R, 1), Way(R, 2)}, {P(B, 1), Way(R, 5)}, {P(B, 2), Way(R, 5)}});
    const Events events = ThrowAndPlay(p, R, 3, P(R, 1));
    std::vector<int> captured;
    for (const Event& e : events)
        if (e.kind == EventKind::Capture) {
            captured.push_back(e.piece);
            // A capture event names the captured piece first and its capturer as the other one.
            EXPECT_EQ(e.other, P(R, 1));
            EXPECT_EQ(e.from, Way(R, 5));
            EXPECT_EQ(e.to, Prison(R, B));
        }
    EXPECT_EQ(captured, (std::vector<int>{P(B, 2), P(B, 1)}));
    EXPECT_EQ(StackNames(p, Prison(R, B)), "blue 2, blue 1");
    EXPECT_EQ(StackNames(p, Way(R, 5)), "red 1");
}

// Green 1 lies beneath red 2, so the capture must reach under a piece of the mover's colour and
// close the gap. Red 2 sinks to the bottom and red 1, arriving last, lies on top.
TEST(Capture, OfAPieceBelowOwnPiecesTakesOnlyTheOtherColour) {
    Position p = At({{P(R, 1), Way(R, 2)}, {P(G, 1), Way(R, 5)}, {P(R, 2), Way(R, 5)}});
    ThrowAndPlay(p, R, 3, P(R, 1));
    EXPECT_EQ(StackNames(p, Way(R, 5)), "red 2, red 1");
    EXPECT_EQ(p.CellOf(P(G, 1)), Prison(R, G));
}

TEST(Finish, RanksTheSidesInTheOrderTheyFinish) {
    Position p = At({{P(G, 1), FinalOf(G)},
                     {P(G, 2), FinalOf(G)},
                     {P(G, 3), FinalOf(G)},
                     {P(G, 4), Way(G, -2)}},
                    G, {R, G, Y});
    // Makes yellow a side that has already finished. Both settings are needed: a side that is not
    // playing and not ranked has merely left. Its pieces need not stand on the final cell for
    // this.
    p.ranking = {Y};
    p.Side(Y).playing = false;
    const Events events = ThrowAndPlay(p, G, 1, P(G, 4));
    // There is no Pass, because with green done only red is left and the match ends instead.
    EXPECT_EQ(Kinds(events), "Throw Step Arrive Finish Over");
    // The event's value is the place taken: yellow was first, so green is second.
    EXPECT_EQ(Only(events, EventKind::Finish).value, 2);
    // Red never finished, yet it is ranked last as the only side remaining.
    EXPECT_EQ(p.ranking, (std::vector<Color>{Y, G, R}));
    EXPECT_EQ(p.turn, std::nullopt);
    EXPECT_TRUE(p.Over());
    EXPECT_EQ(Unsound(p, Classic()), "");
}

// With green ranked and red finishing second, yellow and blue are still playing, so the match goes
// on. The turn must skip green, the next side in order, and reach yellow.
TEST(Finish, WithSidesLeftPassesTheTurnOverFinishedSides) {
    Position p = At({{P(R, 1), FinalOf(R)},
                     {P(R, 2), FinalOf(R)},
                     {P(R, 3), FinalOf(R)},
                     {P(R, 4), Way(R, -3)},
                     {P(Y, 1), Way(Y, 4)}},
                    R, {R, G, Y, B});
    p.ranking = {G};
    p.Side(G).playing = false;
    const Events events = ThrowAndPlay(p, R, 2, P(R, 4));
    EXPECT_EQ(Kinds(events), "Throw Step Step Arrive Finish Pass");
    EXPECT_EQ(Only(events, EventKind::Finish).value, 2);
    EXPECT_EQ(p.ranking, (std::vector<Color>{G, R}));
    EXPECT_EQ(p.turn, Y);
    EXPECT_FALSE(p.Over());
    // Neither the finish nor the arrival on the final cell may leave red with another throw.
    EXPECT_FALSE(MayThrow(p, R));
}

// With two sides one finish decides everything: yellow takes second place without finishing, and
// no side may throw afterwards.
TEST(Finish, OfTheFirstOfTwoSidesEndsTheMatchWithBothRanked) {
    Position p = At({{P(R, 1), FinalOf(R)},
                     {P(R, 2), FinalOf(R)},
                     {P(R, 3), FinalOf(R)},
                     {P(R, 4), Way(R, -2)}},
                    R, {R, Y});
    const Events events = ThrowAndPlay(p, R, 1, P(R, 4));
    EXPECT_EQ(Kinds(events), "Throw Step Arrive Finish Over");
    EXPECT_EQ(p.ranking, (std::vector<Color>{R, Y}));
    EXPECT_TRUE(p.Over());
    EXPECT_FALSE(MayThrow(p, Y));
}

}  // namespace
}  // namespace rulestest
