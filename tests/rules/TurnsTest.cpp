// Passing the turn: throws no piece can use (lost, or handed over to the side holding the
// thrower's captured pieces), the side after a handover, the next side in the match, and
// sides leaving or joining between throws.
#include <gtest/gtest.h>

#include "RulesKit.hpp"
#include "rules/Rules.hpp"
#include "rules/Snapshot.hpp"

namespace rulestest {
namespace {

// Red throws `value` and no piece of red can use it.
struct UnusableCase {
    const char* name;
    std::vector<Spot> spots = {};
    int value;
    const char* kinds;
    std::optional<Color> turn;
    std::optional<Color> holder = std::nullopt;  // who holds the throw afterwards
    bool again = false;                          // a lost throw's "throw again"
    std::vector<Color> players = {R, G, Y, B};
    // Sides that finish before the throw. They start as players and are then ranked and set as not
    // playing.
    std::vector<Color> finished = {};
    bool extraTurn = false;  // red holds an extra turn from a capture
    Rule rule = Rule::Classic;
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.name;
}

// An empty fixture: each case builds its own position, so nothing is shared between them.
class UnusableThrow : public testing::TestWithParam<UnusableCase> {};

// Red accepts the throw, it is confirmed that no piece can use it, and settling must then either
// lose it or give it to one holder. The last part checks the flags of whichever of the two
// happened.
TEST_P(UnusableThrow, IsSettled) {
    const UnusableCase& c = GetParam();
    Position p = At(c.spots, R, c.players, c.rule);
    for (Color f : c.finished) {
        p.ranking.push_back(f);
        p.Side(f).playing = false;
    }
    ASSERT_FALSE(AcceptThrow(p, R, c.value).empty());
    // Added to what accepting the throw set, so the extra turn a six gives is not wiped out in
    // cases that ask for none.
    p.Side(R).extraTurn = p.Side(R).extraTurn || c.extraTurn;
    // Settling does nothing while a piece can move, so this makes sure the case reaches the branch
    // it is about.
    ASSERT_TRUE(MovablePieces(p, Classic(), R).empty());
    const Events events = SettleUnusable(p, Classic(), R);
    EXPECT_EQ(Kinds(events), c.kinds);
    EXPECT_EQ(p.turn, c.turn);
    // Without a holder the comparison is false for each colour, so all four sides must hold
    // nothing; with one, the value must be with that side and nowhere else.
    for (Color side : kColors)
        EXPECT_EQ(p.Side(side).held, side == c.holder ? c.value : 0) << ColorName(side);
    if (c.holder) {
        EXPECT_TRUE(p.Side(*c.holder).handedOver);
        // An event of kind Over comes back when there is none or more than one, so this also
        // expects a single handover.
        EXPECT_EQ(Only(events, EventKind::Handover).other, Index(*c.holder));
        EXPECT_TRUE(Only(events, EventKind::Throw).flag);
        EXPECT_FALSE(p.Side(R).extraTurn) << "the thrower's extra turn went with the throw";
    } else {
        EXPECT_EQ(Only(events, EventKind::Lost).flag, c.again);
    }
    EXPECT_EQ(Unsound(p, Classic()), "");
}

// A six under the Classic rule would bring a piece out of the yard, so the case of a lost six uses
// the Prison rule. The imprisoner cases differ in one point each: two holders, a finished holder
// or one not playing lose the throw, while a single holder in the match gets it, even if red had
// an extra turn to throw again with.
INSTANTIATE_TEST_SUITE_P(
    Turns, UnusableThrow,
    testing::Values(
        UnusableCase{.name = "IsLostAndTheTurnPasses", .value = 3, .kinds = "Lost Pass", .turn = G},
        UnusableCase{.name = "IsLostAndASixThrowsAgain",
                     .value = 6,
                     .kinds = "Lost Pass",
                     .turn = R,
                     .again = true,
                     .rule = Rule::Prison},
        UnusableCase{.name = "IsLostAndAHeldExtraTurnThrowsAgain",
                     .value = 2,
                     .kinds = "Lost Pass",
                     .turn = R,
                     .again = true,
                     .extraTurn = true},
        UnusableCase{.name = "GoesToTheSingleImprisoner",
                     .spots = {{P(R, 1), Prison(B, R)}, {P(R, 2), Prison(B, R)}},
                     .value = 3,
                     .kinds = "Handover Throw",
                     .turn = B,
                     .holder = B},
        UnusableCase{.name = "IsLostWhenThePrisonersHaveTwoImprisoners",
                     .spots = {{P(R, 1), Prison(B, R)}, {P(R, 2), Prison(Y, R)}},
                     .value = 3,
                     .kinds = "Lost Pass",
                     .turn = G},
        UnusableCase{.name = "IsLostWhenTheImprisonerHasFinished",
                     .spots = {{P(R, 1), Prison(Y, R)}},
                     .value = 3,
                     .kinds = "Lost Pass",
                     .turn = G,
                     .finished = {Y}},
        UnusableCase{.name = "IsLostWhenTheImprisonerDoesNotPlay",
                     .spots = {{P(R, 1), Prison(G, R)}},
                     .value = 4,
                     .kinds = "Lost Pass",
                     .turn = Y,
                     .players = {R, Y, B}},
        UnusableCase{.name = "GoesOverAHeldExtraTurnToTheImprisoner",
                     .spots = {{P(R, 1), Prison(G, R)}, {P(R, 2), FinalOf(R)}},
                     .value = 5,
                     .kinds = "Handover Throw",
                     .turn = G,
                     .holder = G,
                     .extraTurn = true}),
    [](const auto& info) { return std::string(info.param.name); });

// Red has a piece in green's prison, so a handover would be possible, but red 2 can walk 3 cells.
// The throw must stay with red, still held and with no events.
TEST(UnusableThrow, UsableByAPieceIsLeftAlone) {
    Position p = At({{P(R, 1), Prison(G, R)}, {P(R, 2), Way(R, 3)}});
    AcceptThrow(p, R, 3);
    const Position before = p;
    EXPECT_TRUE(SettleUnusable(p, Classic(), R).empty());
    EXPECT_EQ(p, before);
}

// Red's pieces are held by blue, whose own pieces are held by yellow.
Position RedHeldByBlueHeldByYellow(std::vector<Spot> more = {}) {
    std::vector<Spot> spots = {{P(R, 1), Prison(B, R)}, {P(B, 2), Prison(Y, B)}};
    spots.insert(spots.end(), more.begin(), more.end());
    return At(spots);
}

TEST(Handover, AThrowHandedOverIsNeverHandedOn) {
    Position p = RedHeldByBlueHeldByYellow();
    AcceptThrow(p, R, 3);
    ASSERT_EQ(Kinds(SettleUnusable(p, Classic(), R)), "Handover Throw");
    // Yellow could receive a throw from blue, so the loss that follows is due to the handed-over
    // mark and not to a lack of an imprisoner.
    ASSERT_EQ(Imprisoner(p, Classic(), B), Y);
    const Events events = SettleUnusable(p, Classic(), B);
    EXPECT_EQ(Kinds(events), "Lost Pass");
    EXPECT_EQ(p.turn, G) << "play resumes after the thrower";
    EXPECT_EQ(p.nextTurn, std::nullopt);
    EXPECT_EQ(p.Side(Y).held, 0);
}

// The turn jumps from red to blue, and the side after blue would be red again. The pending next
// turn is what brings play to green instead, and it is cleared once used.
TEST(Handover, PlayResumesWithTheSideAfterTheThrower) {
    Position p = RedHeldByBlueHeldByYellow({{P(B, 1), Way(B, 4)}});
    AcceptThrow(p, R, 3);
    SettleUnusable(p, Classic(), R);
    EXPECT_EQ(p.nextTurn, G);
    EXPECT_EQ(Kinds(Play(p, Classic(), P(B, 1))), "Step Step Step Pass");
    EXPECT_EQ(p.turn, G);
    EXPECT_EQ(p.nextTurn, std::nullopt);
}

// Blue 1 goes from cell 4 to cell 7, where green 1 stands. The capture gives blue another throw,
// so the pending green must outlast that extra turn and be used only when blue's 2 ends it.
TEST(Handover, ACaptureWithTheHandedOverThrowKeepsPlayResumingAfterTheThrower) {
    Position p = RedHeldByBlueHeldByYellow({{P(B, 1), Way(B, 4)}, {P(G, 1), Way(B, 7)}});
    AcceptThrow(p, R, 3);
    SettleUnusable(p, Classic(), R);
    EXPECT_EQ(Kinds(Play(p, Classic(), P(B, 1))), "Step Step Step Pass Capture ExtraTurn");
    EXPECT_EQ(p.turn, B);
    EXPECT_EQ(p.nextTurn, G);
    EXPECT_EQ(Kinds(ThrowAndPlay(p, B, 2, P(B, 1))), "Throw Step Step Pass");
    EXPECT_EQ(p.turn, G);
}

// The faults below each once stalled or skewed a match; the tests are named for the rule.

TEST(Handover, ASideThatLeftTheMatchHoldingCapturedPiecesIsNeverHandedAThrow) {
    Position p = At({{P(B, 1), Way(B, 2)}, {P(R, 1), Way(B, 5)}}, B);
    // Blue 1 lands on cell 5, and red 1 goes to blue's prison. Blue keeps the turn for the
    // capture, so its leaving below happens while it is on turn.
    ASSERT_EQ(Kinds(ThrowAndPlay(p, B, 3, P(B, 1))), "Throw Step Step Step Pass Capture ExtraTurn");
    ASSERT_EQ(p.CellOf(P(R, 1)), Prison(B, R));
    Events events;
    ASSERT_TRUE(SetPlaying(p, Classic(), B, false, events));
    // Blue's leaving sends the turn to red, yet red 1 stays in blue's prison. Red therefore has a
    // piece held by a side that can no longer play a throw.
    ASSERT_EQ(p.turn, R);
    AcceptThrow(p, R, 4);
    EXPECT_EQ(Kinds(SettleUnusable(p, Classic(), R)), "Lost Pass");
    EXPECT_EQ(p.turn, G);
    EXPECT_EQ(p.Side(B).held, 0);
    EXPECT_TRUE(MayThrow(p, G)) << "the match goes on";
    EXPECT_EQ(Unsound(p, Classic()), "");
}

// The value must be moved, not copied. If red kept its 3 as well, a side off turn would be holding
// a throw, and the saved match would have two.
TEST(Handover, LeavesTheThrowWithTheReceiverAloneSoItsSnapshotResumesWithIt) {
    Position p = RedHeldByBlueHeldByYellow();
    AcceptThrow(p, R, 3);
    SettleUnusable(p, Classic(), R);
    EXPECT_EQ(p.Side(R).held, 0);
    EXPECT_EQ(p.Side(B).held, 3);
    const quartet::GameData saved = ToSnapshot(p, Classic(), Seats{});
    EXPECT_EQ(saved.sides.Find("red")->heldThrow, 0);
    EXPECT_EQ(saved.sides.Find("blue")->heldThrow, 3);
    std::string error;
    const auto resumed = FromSnapshot(saved, Classic(), Rule::Classic, error);
    ASSERT_TRUE(resumed) << error;
    EXPECT_EQ(resumed->turn, B);
    EXPECT_EQ(resumed->Side(B).held, 3);
    EXPECT_TRUE(resumed->Side(B).handedOver);
    EXPECT_EQ(resumed->Side(R).held, 0);
}

TEST(Handover, ASecondHandoverWhileOneIsPendingKeepsTheFirstPendingTurn) {
    // Red hands a 1 to blue, which reaches its final cell with it and keeps the turn; blue's
    // own 2 then goes to yellow. Play must resume with green, the side after red.
    Position p = RedHeldByBlueHeldByYellow({{P(B, 1), Way(B, -2)}, {P(Y, 1), Way(Y, 3)}});
    AcceptThrow(p, R, 1);
    ASSERT_EQ(Kinds(SettleUnusable(p, Classic(), R)), "Handover Throw");
    ASSERT_EQ(Kinds(Play(p, Classic(), P(B, 1))), "Step Arrive");
    ASSERT_EQ(p.turn, B);
    AcceptThrow(p, B, 2);
    // The side after blue is red, but green is already pending. Overwriting it with red here would
    // cost green its turn.
    ASSERT_EQ(Kinds(SettleUnusable(p, Classic(), B)), "Handover Throw");
    EXPECT_EQ(p.turn, Y);
    EXPECT_EQ(p.nextTurn, G);
    EXPECT_EQ(Kinds(Play(p, Classic(), P(Y, 1))), "Step Step Pass");
    EXPECT_EQ(p.turn, G) << "no side is skipped";
}

TEST(Handover, ClearsTheThrowersExtraTurn) {
    // A six that reaches the final cell leaves red its extra turn; the next throw is unusable.
    Position p = At({{P(R, 1), Way(R, -7)}, {P(R, 2), Prison(Y, R)}});
    ASSERT_EQ(Kinds(ThrowAndPlay(p, R, 6, P(R, 1))), "Throw Step Step Step Step Step Step Arrive");
    ASSERT_TRUE(p.Side(R).extraTurn);
    AcceptThrow(p, R, 3);
    ASSERT_EQ(Kinds(SettleUnusable(p, Classic(), R)), "Handover Throw");
    EXPECT_FALSE(p.Side(R).extraTurn);
    // Checked in the snapshot too, because a saved extra turn would come back in a resumed match.
    EXPECT_FALSE(ToSnapshot(p, Classic(), Seats{}).sides.Find("red")->extraTurn);
}

// A receiver that leaves the match before it has played the throw ends the turn handed to it:
// play resumes after the thrower, whose turn it was.
TEST(Handover, AReceiverLeavingPassesTheTurnToTheSideDueNotBackToTheThrower) {
    // Blue 2 is in yellow's prison and blue's other pieces are in the yard, so leaving gives a
    // single Leap after the Pass.
    Position p = RedHeldByBlueHeldByYellow();
    AcceptThrow(p, R, 3);
    SettleUnusable(p, Classic(), R);
    Events events;
    ASSERT_TRUE(SetPlaying(p, Classic(), B, false, events));
    EXPECT_EQ(Kinds(events), "Pass Leap");
    EXPECT_EQ(p.turn, G);
    EXPECT_EQ(p.nextTurn, std::nullopt);
    EXPECT_EQ(Unsound(p, Classic()), "");
}

// Green holds red's piece and is also the side after red, so it is on turn and due at once. When
// it leaves, the turn must go on to yellow, and the pending green must be dropped with it.
TEST(Handover, AReceiverThatIsAlsoDueLeavingPassesTheTurnOverItself) {
    Position p = At({{P(R, 1), Prison(G, R)}});
    AcceptThrow(p, R, 3);
    SettleUnusable(p, Classic(), R);
    ASSERT_EQ(p.turn, G);
    ASSERT_EQ(p.nextTurn, G);
    Events events;
    ASSERT_TRUE(SetPlaying(p, Classic(), G, false, events));
    EXPECT_EQ(p.turn, Y);
    EXPECT_EQ(p.nextTurn, std::nullopt);
    AcceptThrow(p, Y, 3);
    EXPECT_EQ(Kinds(SettleUnusable(p, Classic(), Y)), "Lost Pass");
    // A pending turn left over would have been used when yellow's throw was lost; blue shows that
    // the usual order is back.
    EXPECT_EQ(p.turn, B) << "yellow had its turn";
}

// The side after `from` that is still in the match.
struct NextCase {
    const char* name;
    std::vector<Color> players;
    std::vector<Color> finished;
    // Need not be a side in the match; the search starts after it in turn order.
    std::optional<Color> from;
    std::optional<Color> next;
};

// The search wraps from blue to red and never gives back the side it started from: with red the
// only one left, the answer is none.
TEST(NextSide, SkipsSidesOutOfTheMatchAndFinishedSides) {
    for (const NextCase& c : {
             NextCase{"InTurnOrder", {R, G, Y, B}, {}, R, G},
             NextCase{"WrapsAround", {R, G, Y, B}, {}, B, R},
             NextCase{"SkipsASideNotPlaying", {R, Y, B}, {}, R, Y},
             NextCase{"SkipsAFinishedSide", {R, G, Y, B}, {G, Y}, R, B},
             NextCase{"FromASideThatLeft", {R, Y}, {}, G, Y},
             NextCase{"NoneWhenNoOtherSideIsLeft", {R, G, Y}, {G, Y}, R, std::nullopt},
             NextCase{"NoneFromNone", {R, G, Y, B}, {}, std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        Position p = At({}, R, c.players);
        for (Color f : c.finished) {
            p.ranking.push_back(f);
            p.Side(f).playing = false;
        }
        EXPECT_EQ(NextSide(p, c.from), c.next);
    }
}

// Green 1 on the star, green 2 in yellow's prison and green 3 on the way go home, which makes
// three Leaps; green 4 is already in its yard. Green 1 was lying on red 1, so traps have to be
// evaluated again after the pieces are lifted.
TEST(SetPlaying, ALeavingSidesPiecesGoHomeAndFreeWhatTheyTrapped) {
    Position p = At({{P(R, 1), Way(R, 8)},
                     {P(G, 1), Way(R, 8)},
                     {P(G, 2), Prison(Y, G)},
                     {P(G, 3), Way(G, 20)},
                     {P(R, 2), Prison(G, R)}});
    ASSERT_TRUE(p.IsTrapped(P(R, 1)));
    Events events;
    ASSERT_TRUE(SetPlaying(p, Classic(), G, false, events));
    EXPECT_EQ(Kinds(events), "Leap Leap Leap");
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(p.CellOf(P(G, k)), Classic().Yard(P(G, k)));
    EXPECT_FALSE(p.IsTrapped(P(R, 1)));
    EXPECT_EQ(p.CellOf(P(R, 2)), Prison(G, R)) << "another side's pieces stay where they are";
    EXPECT_FALSE(p.Side(G).playing);
    EXPECT_EQ(p.turn, R);
    EXPECT_EQ(Unsound(p, Classic()), "");
}

TEST(SetPlaying, ALeavingSideOnTurnPassesTheTurnAndDropsItsThrow) {
    Position p = At({{P(G, 1), Way(G, 3)}}, G);
    // The six sets an extra turn as well as the held value. Both must go when green leaves, or a
    // side out of the match would keep a throw.
    AcceptThrow(p, G, 6);
    Events events;
    ASSERT_TRUE(SetPlaying(p, Classic(), G, false, events));
    EXPECT_EQ(Kinds(events), "Pass Leap");
    EXPECT_EQ(p.turn, Y);
    EXPECT_EQ(p.Side(G).held, 0);
    EXPECT_FALSE(p.Side(G).extraTurn);
    EXPECT_EQ(Unsound(p, Classic()), "");
}

// Yellow joins while green is on turn. Nothing moves and the turn stays, but the side after green,
// which would have been red, is now yellow.
TEST(SetPlaying, AJoiningSideTakesItsTurnInOrder) {
    Position p = At({}, G, {R, G});
    Events events;
    ASSERT_TRUE(SetPlaying(p, Classic(), Y, true, events));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(p.turn, G);
    EXPECT_EQ(NextSide(p, G), Y);
}

// A finished side is refused both ways, and a side already playing or already out is refused when
// asked for the state it has. The events are shared by all four calls, so one check at the end
// shows that none of them added any.
TEST(SetPlaying, RefusesAFinishedSideAndASideAlreadyWhereAsked) {
    Position p = At({{P(Y, 1), FinalOf(Y)}}, R);
    p.ranking = {Y};
    p.Side(Y).playing = false;
    const Position before = p;
    Events events;
    EXPECT_FALSE(SetPlaying(p, Classic(), Y, true, events));
    EXPECT_FALSE(SetPlaying(p, Classic(), Y, false, events));
    EXPECT_FALSE(SetPlaying(p, Classic(), R, true, events));
    // Set directly so that blue is already out when it is asked to leave, then set back below;
    // otherwise the comparison with `before` would fail on this change of the test's own.
    p.Side(B).playing = false;
    EXPECT_FALSE(SetPlaying(p, Classic(), B, false, events));
    p.Side(B).playing = true;
    EXPECT_EQ(p, before);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace rulestest
