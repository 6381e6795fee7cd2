// The saved match snapshot: positions survive a save and a resume, stacks keep their order,
// a handed-over throw is told apart from the side's own, and snapshots that describe no match
// that can go on are refused with a reason.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "RulesKit.hpp"
#include "rules/Rules.hpp"
#include "rules/Snapshot.hpp"

namespace rulestest {
namespace {

using quartet::GameData;

// The position the snapshot text of `p` resumes to.
std::optional<Position> Resumed(const Position& p, std::string& error) {
    // Going through the text rather than handing the GameData straight on puts the writer, the
    // parser and the restorer all in the path. A field lost in any of the three shows up as a
    // different position.
    const std::string text = ToSnapshot(p, Classic(), Seats{}).ToJson();
    const auto data = GameData::FromJson(text, error);
    if (!data) return std::nullopt;
    // The rule is handed in by the caller, so the position's own rule is passed here; with a fixed
    // one the Prison case could not compare equal.
    return FromSnapshot(*data, Classic(), p.rule, error);
}

// A snapshot counts no tries: a resumed side starts its help-throw count afresh.
Position Untried(Position p) {
    // Both sides of a comparison must go through this. A live position has counted its accepted
    // throws, while a resumed one starts from zero, so comparing them directly would fail on the
    // count alone.
    for (SideState& s : p.sides) s.tries = 0;
    return p;
}

// Red's pieces held by blue, blue's by yellow: red hands its 3 over to blue.
Position BlueHoldsRedsThrow() {
    // Blue 1 stands one cell before its final cell, so the handed-over 1 is just what it needs.
    // Yellow 1 stands on the open way so that yellow can use a throw that blue passes on later.
    Position p = At({{P(R, 1), Prison(B, R)},
                     {P(B, 2), Prison(Y, B)},
                     {P(B, 1), Way(B, -2)},
                     {P(Y, 1), Way(Y, 3)}});
    AcceptThrow(p, R, 1);
    // Red has one piece in prison and three in the yard, so its 1 fits nothing. Blue alone holds
    // red's piece and gets the throw: the turn goes to blue, and green, the side after red,
    // becomes the next turn.
    SettleUnusable(p, Classic(), R);
    return p;
}

// After that, blue reaches its final cell with the 1 and throws a 2 of its own.
Position BlueHoldsItsOwnThrowWhileGreenIsDue() {
    Position p = BlueHoldsRedsThrow();
    // Reaching the final cell keeps blue on turn, so the pending next turn stays green while blue
    // throws again.
    Play(p, Classic(), P(B, 1));
    // Here the held 2 is blue's own although a next turn is pending. The two facts usually point
    // the other way, which makes this the position that needs the explicit mark in a snapshot.
    AcceptThrow(p, B, 2);
    return p;
}

// The position is built by a function, so the board is read and the moves are played when the case
// runs, inside its own trace.
struct RoundTrip {
    const char* name;
    std::function<Position()> make;
};

// Each case saves a position, resumes it from the text and compares everything but the tries. Some
// positions are only set up, others are reached by playing, so that state left behind by a move or
// a handover is covered too.
TEST(Snapshot, ResumesThePositionItSaved) {
    for (const RoundTrip& c : {
             RoundTrip{"AFreshMatch", [] { return At({}); }},
             RoundTrip{"StacksTrapsPrisonsAndAHeldThrow",
                       [] {
                           // The stack on cell 8 of red's way is red 1, green 1, red 2 from the
                           // bottom, so its order and its traps both have to come back.
                           Position p = At({{P(R, 1), Way(R, 8)},
                                            {P(G, 1), Way(R, 8)},
                                            {P(R, 2), Way(R, 8)},
                                            {P(Y, 1), Prison(R, Y)},
                                            {P(Y, 2), Prison(R, Y)},
                                            {P(B, 1), Way(B, 3)},
                                            {P(B, 2), Way(B, 3)},
                                            {P(G, 2), FinalOf(G)}},
                                           G);
                           // A six also sets green's extra turn, so this case carries a held value
                           // and an extra turn at once.
                           AcceptThrow(p, G, 6);
                           return p;
                       }},
             RoundTrip{"AHeldExtraTurn",
                       [] {
                           Position p = At(
                               {{P(R, 1), Way(R, 2)}, {P(G, 1), Way(R, 5)}, {P(G, 2), Way(R, 5)}});
                           // Red goes from cell 2 to cell 5, where two green pieces stand, so what
                           // is saved is the state a played move leaves and not a bare set-up.
                           ThrowAndPlay(p, R, 3, P(R, 1));
                           return p;
                       }},
             RoundTrip{"AHandedOverThrow", BlueHoldsRedsThrow},
             RoundTrip{"AnOwnThrowWhileAHandoverIsPending", BlueHoldsItsOwnThrowWhileGreenIsDue},
             RoundTrip{"ThreeSides",
                       [] {
                           return At({{P(B, 1), Way(B, 9)}}, B, {R, Y, B});
                       }},
             RoundTrip{"ThePrisonRule",
                       [] {
                           return At({{P(R, 1), Way(R, 4)}}, R, {R, G}, Rule::Prison);
                       }},
         }) {
        SCOPED_TRACE(c.name);
        const Position p = c.make();
        // A broken set-up is ruled out first, so a later mismatch can only come from saving or
        // resuming.
        ASSERT_EQ(Unsound(p, Classic()), "");
        std::string error;
        const auto resumed = Resumed(p, error);
        ASSERT_TRUE(resumed) << error;
        EXPECT_EQ(Untried(*resumed), Untried(p));
    }
}

// Comparing the data finds a field that is lost or altered on the way; comparing the text as well
// fixes the written form. The position used has a held throw, a mark that it is blue's own and a
// pending next turn, so these optional parts are filled in.
TEST(Snapshot, TextReadsBackToTheSameText) {
    const GameData data = ToSnapshot(BlueHoldsItsOwnThrowWhileGreenIsDue(), Classic(), Seats{});
    std::string error;
    const auto read = GameData::FromJson(data.ToJson(), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, data);
    EXPECT_EQ(read->ToJson(), data.ToJson());
}

TEST(Snapshot, WritesThePlayingSidesInColourOrderWithTheirSeats) {
    // The players are listed as blue, yellow, red on purpose: the order in the text must come from
    // the colours, not from the order in which the match was set up.
    Position p = At({{P(Y, 1), Way(Y, 2)}}, Y, {B, Y, R});
    Seats seats;
    seats.mode = 1;
    seats.userColor = "yellow";
    // The entries go by colour index: red 1, green 0, yellow 1, blue 0. The checks below find
    // yellow's 1 and blue's 0, which would be mixed up if the list were read by the order of the
    // playing sides.
    seats.drivers = {1, 0, 1, 0};
    const GameData data = ToSnapshot(p, Classic(), seats);
    const std::string text = data.ToJson();
    // A match at place 0 fixes the start of the text, with the order of its first keys, and shows
    // that red is the first side written.
    EXPECT_EQ(
        text.find("{\"md\":1,\"t\":\"yellow\",\"nT\":\"\",\"tUC\":\"yellow\",\"dM\":{\"red\":"), 0u)
        << text;
    // The colon in the searched text matters. Yellow also appears earlier as a value, for the turn
    // and the user's colour, but there a comma follows it, so only the key of the side is found.
    EXPECT_LT(text.find("\"red\":"), text.find("\"yellow\":"));
    EXPECT_LT(text.find("\"yellow\":"), text.find("\"blue\":"));
    // Searched without the colon, so green may appear neither as a side nor as a value.
    EXPECT_EQ(text.find("\"green\""), std::string::npos);
    const auto& yellow = *data.sides.Find("yellow");
    EXPECT_EQ(yellow.driver, 1);
    EXPECT_EQ(data.sides.Find("blue")->driver, 0);
    EXPECT_EQ(yellow.reserved, std::nullopt);
    EXPECT_EQ(yellow.pieces.Find("yellow 1")->cellIndex, Way(Y, 2));
    EXPECT_EQ(yellow.pieces.Find("yellow 1")->stackPlace, 1) << "above the path cell's mark";
    // A piece waiting alone in its yard saves 0, one less than a piece alone on the path, so saved
    // places cannot be compared between kinds of cell.
    EXPECT_EQ(yellow.pieces.Find("yellow 2")->stackPlace, 0);
    // The ranking is written even when it is empty, and it closes the object that holds it.
    EXPECT_NE(text.find("\"rL\":[]}"), std::string::npos);
}

// Three green pieces are home and the fourth is one cell short, so a 1 finishes the side. From
// then on the ranking is all the snapshot tells of green, and resuming has to work out from it
// that green is out of the match.
TEST(Snapshot, LeavesOutAFinishedSideButKeepsTheRanking) {
    Position p = At({{P(G, 1), FinalOf(G)},
                     {P(G, 2), FinalOf(G)},
                     {P(G, 3), FinalOf(G)},
                     {P(G, 4), Way(G, -2)}},
                    G);
    ThrowAndPlay(p, G, 1, P(G, 4));
    ASSERT_EQ(p.ranking, std::vector<Color>{G});
    const GameData data = ToSnapshot(p, Classic(), Seats{});
    EXPECT_EQ(data.sides.Find("green"), nullptr);
    EXPECT_EQ(data.ranking, std::vector<std::string>{"green"});
    std::string error;
    const auto resumed = FromSnapshot(data, Classic(), Rule::Classic, error);
    ASSERT_TRUE(resumed) << error;
    EXPECT_EQ(resumed->ranking, p.ranking);
    // Green finished with its own throw, so the turn had already gone on to yellow before the
    // save.
    EXPECT_EQ(resumed->turn, Y);
    EXPECT_FALSE(resumed->InMatch(G));
}

// Pieces saved on one cell stack by their saved positions, whatever their numbers and the
// order they are read in; equal positions stack in reading order.
TEST(Snapshot, RestoresTheStackingOrderFromTheSavedPositions) {
    // A fresh match gives valid data for all sides, and each put then changes just a cell and a
    // stacking place. The traps expected below therefore follow from the restored order and from
    // nothing else that was edited.
    GameData data = ToSnapshot(At({}), Classic(), Seats{});
    const int star = Way(R, 8);
    auto put = [&](const char* color, const char* name, int cell, int place) {
        quartet::PieceData& piece = *data.sides.Find(color)->pieces.Find(name);
        piece.cellIndex = cell;
        piece.stackPlace = place;
    };
    // The places on the star are 3, 1 and 4, with a gap at 2. Sorted they give red 2, red 1, green
    // 1, which neither the piece numbers nor the reading order would give.
    put("red", "red 1", star, 3);
    put("red", "red 2", star, 1);
    put("green", "green 1", star, 4);
    put("red", "red 3", Way(R, 3), 2);
    // Red 3 and red 4 share place 2, so the tie is settled by reading order. Yellow 1 is read
    // after both but has place 1 and must end up at the bottom.
    put("red", "red 4", Way(R, 3), 2);
    put("yellow", "yellow 1", Way(R, 3), 1);
    std::string error;
    const auto p = FromSnapshot(data, Classic(), Rule::Classic, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(StackNames(*p, star), "red 2, red 1, green 1");
    // Both red pieces lie under a green one and are trapped; green on top is free.
    EXPECT_TRUE(p->IsTrapped(P(R, 1)));
    EXPECT_TRUE(p->IsTrapped(P(R, 2)));
    EXPECT_FALSE(p->IsTrapped(P(G, 1)));
    EXPECT_EQ(StackNames(*p, Way(R, 3)), "yellow 1, red 3, red 4");
    // A sound position numbers its stacks without gaps, so the saved 1, 3 and 4 must have been
    // closed up on reading.
    EXPECT_EQ(Unsound(*p, Classic()), "");
}

// A held throw in a snapshot: "hO" says whether it was handed over; without it (older
// snapshots) a throw held by the side on turn while a next turn is pending counts as handed
// over.
struct HandedOverCase {
    const char* name;
    // No value stands for a snapshot without the mark; false is a mark of its own, saying that the
    // throw belongs to the side holding it.
    std::optional<bool> hO;
    bool nextTurnPending;
    bool handedOver;
};

// The four cases show which source wins. Without a mark the pending next turn decides; with one
// the mark does, even against it: marked false with green pending stays the side's own, and marked
// true with nothing pending stays handed over.
TEST(Snapshot, ReadsAHandedOverThrowFromItsMarkOrAsOlderSnapshotsTellIt) {
    for (const HandedOverCase& c : {
             HandedOverCase{"UnmarkedWithANextTurnPending", std::nullopt, true, true},
             HandedOverCase{"UnmarkedWithoutANextTurn", std::nullopt, false, false},
             HandedOverCase{"MarkedOwnWithANextTurnPending", false, true, false},
             HandedOverCase{"MarkedHandedOverWithoutANextTurn", true, false, true},
         }) {
        SCOPED_TRACE(c.name);
        GameData data = ToSnapshot(At({{P(B, 1), Way(B, 2)}}, B), Classic(), Seats{});
        data.sides.Find("blue")->heldThrow = 4;
        // Written over whatever the save produced, so the unmarked cases really read like the
        // older snapshots.
        data.sides.Find("blue")->handedOver = c.hO;
        data.nextTurn = c.nextTurnPending ? "green" : "";
        std::string error;
        const auto p = FromSnapshot(data, Classic(), Rule::Classic, error);
        ASSERT_TRUE(p) << error;
        EXPECT_EQ(p->Side(B).held, 4);
        EXPECT_EQ(p->Side(B).handedOver, c.handedOver);
    }
}

// A handed-over throw that nobody can use is lost, while a side's own may still be handed on. A
// resumed match that confused the two would play differently from the live one, so both are
// settled here side by side.
TEST(Snapshot, MarksAHandedOverThrowSoAResumedMatchPlaysOnAsTheLiveOne) {
    const GameData handed = ToSnapshot(BlueHoldsRedsThrow(), Classic(), Seats{});
    EXPECT_EQ(handed.sides.Find("blue")->handedOver, true);
    EXPECT_EQ(handed.sides.Find("red")->handedOver, std::nullopt) << "marked only while a throw is held";
    Position live = BlueHoldsItsOwnThrowWhileGreenIsDue();
    const GameData own = ToSnapshot(live, Classic(), Seats{});
    EXPECT_EQ(own.sides.Find("blue")->handedOver, false);
    // The false must be written out. Left out, the reader would see a throw held by blue with
    // green pending and take it as handed over.
    EXPECT_NE(own.ToJson().find("\"hO\":false"), std::string::npos);
    std::string error;
    auto resumed = FromSnapshot(own, Classic(), Rule::Classic, error);
    ASSERT_TRUE(resumed) << error;
    // Blue cannot use its own 2: it goes to yellow, which holds blue's pieces, live and resumed.
    const Events liveEvents = SettleUnusable(live, Classic(), B);
    EXPECT_EQ(Kinds(liveEvents), "Handover Throw");
    // Equal events, not just equal kinds, so the same pieces, cells and values are involved in
    // both matches.
    EXPECT_EQ(SettleUnusable(*resumed, Classic(), B), liveEvents);
    EXPECT_EQ(Untried(*resumed), Untried(live));
}

// A side may leave while play is due to resume with it after a handover: the pass of the
// turn goes over it, and the match saved meanwhile resumes and goes on the same way.
TEST(Snapshot, ResumesWhenTheSideDueAfterAHandoverHasLeft) {
    Position live = BlueHoldsRedsThrow();
    // After this blue is on turn with nothing held and green is due next, which is the moment at
    // which green leaves.
    ASSERT_EQ(Kinds(Play(live, Classic(), P(B, 1))), "Step Arrive");
    Events events;
    ASSERT_TRUE(SetPlaying(live, Classic(), G, false, events));
    // Leaving does not clear the pending turn when another side is on turn. It goes on naming a
    // side that no longer plays, and resuming must accept that, unlike a next turn that names a
    // finished side.
    ASSERT_EQ(live.nextTurn, G);
    std::string error;
    auto resumed = Resumed(live, error);
    ASSERT_TRUE(resumed) << error;
    EXPECT_EQ(Untried(*resumed), Untried(live));
    // Pointers let one set of checks drive both matches, so each is really played on and not a
    // copy of it.
    for (Position* p : std::array{&live, &*resumed}) {
        // The six brings blue 3 out of the yard and gives blue another throw, so the pending turn
        // is not used up yet.
        EXPECT_EQ(Kinds(ThrowAndPlay(*p, B, 6, P(B, 3))), "Throw Leap Pass");
        // Now the turn does pass. Green is due but has left, so it goes to yellow, the side after
        // green.
        EXPECT_EQ(Kinds(ThrowAndPlay(*p, B, 2, P(B, 3))), "Throw Step Step Pass");
        EXPECT_EQ(p->turn, Y);
    }
}

// A valid snapshot of a match under way, changed by `spoil`, is refused for `reason`.
struct RefusedCase {
    const char* name;
    std::function<void(GameData&)> spoil;
    // A part of the message is enough, so wording around the reason may change without breaking
    // the case.
    const char* reason;
};

// Returns a reference into `data`, so an assignment through it spoils the snapshot itself. Nothing
// is checked on the way: the side and the piece must be in the snapshot, which leaves out blue's
// pieces for the base used here.
quartet::PieceData& PieceOf(GameData& data, const char* color, const char* name) {
    return *data.sides.Find(color)->pieces.Find(name);
}

TEST(Snapshot, RefusesWhatDescribesNoMatchThatCanGoOnAndSaysWhy) {
    // Blue is left out so that a colour which is known but not saved can be named. Red 1 on the
    // way and green 1 in red's prison give the cases one piece of each sort to move to a wrong
    // place.
    const Position base = At({{P(R, 1), Way(R, 3)}, {P(G, 1), Prison(R, G)}}, R, {R, G, Y});
    for (const RefusedCase& c : {
             RefusedCase{"AnUnknownSide", [](GameData& d) { d.sides["purple"] = *d.sides.Find("red"); },
                         "side \"purple\" does not exist"},
             RefusedCase{"ASideUnderAnotherName", [](GameData& d) { d.sides.Find("red")->color = "blue"; },
                         "side red names itself \"blue\""},
             RefusedCase{"AnUnknownPiece",
                         [](GameData& d) {
                             // The cell is a real one, so only the name can be the reason for the
                             // refusal.
                             d.sides.Find("red")->pieces["red 9"] = {"red 9", Way(R, 3), 1, 0};
                         },
                         "piece \"red 9\" of red does not exist"},
             RefusedCase{"APieceOfAnotherSide",
                         [](GameData& d) {
                             // Green 2 is a real piece of the match; it is refused because it is
                             // listed under red.
                             d.sides.Find("red")->pieces["green 2"] = {"green 2", Way(R, 3), 1, 0};
                         },
                         "piece \"green 2\" of red does not exist"},
             RefusedCase{"APieceSavedUnderAnotherName",
                         [](GameData& d) { PieceOf(d, "red", "red 1").name = "red 2"; },
                         "piece red 1 is saved as \"red 2\""},
             RefusedCase{"ACellOffTheBoard",
                         [](GameData& d) { PieceOf(d, "red", "red 1").cellIndex = 5000; },
                         "cell index 5000, which is not a cell of the board"},
             RefusedCase{"ANegativeCell", [](GameData& d) { PieceOf(d, "red", "red 1").cellIndex = -1; },
                         "cell index -1, which is not a cell of the board"},
             RefusedCase{"ABlankCell", [](GameData& d) { PieceOf(d, "red", "red 1").cellIndex = 0; },
                         "cell index 0, which is not a cell of the board"},
             RefusedCase{"ANegativeStackingPosition",
                         [](GameData& d) { PieceOf(d, "red", "red 1").stackPlace = -2; },
                         "piece red 1 has stacking position -2"},
             RefusedCase{
                 "AnotherPiecesYard",
                 [](GameData& d) { PieceOf(d, "red", "red 1").cellIndex = Classic().Yard(P(R, 2)); },
                 "piece red 1 stands in another piece's yard cell"},
             RefusedCase{
                 "AnotherSidesYard",
                 [](GameData& d) { PieceOf(d, "green", "green 1").cellIndex = Classic().Yard(P(Y, 1)); },
                 "piece green 1 stands in another piece's yard cell"},
             RefusedCase{"APrisonOfAnotherColour",
                         [](GameData& d) { PieceOf(d, "green", "green 1").cellIndex = Prison(R, Y); },
                         "piece green 1 sits in a prison for other colours"},
             RefusedCase{"AHeldValueAboveSix", [](GameData& d) { d.sides.Find("red")->heldThrow = 7; },
                         "side red holds die value 7"},
             RefusedCase{"ANegativeHeldValue", [](GameData& d) { d.sides.Find("red")->heldThrow = -1; },
                         "side red holds die value -1"},
             RefusedCase{"ATurnThatIsNoColour", [](GameData& d) { d.turn = "purple"; },
                         "the turn \"purple\" is not a colour"},
             RefusedCase{"ATurnOfASideNotSaved", [](GameData& d) { d.turn = "blue"; },
                         "the turn names blue, which is not a side still playing"},
             RefusedCase{"ATurnOfASideNotPlaying",
                         [](GameData& d) {
                             // Both changes are needed: the base has red on turn, so the turn has
                             // to be moved to yellow for its not playing to matter here.
                             d.turn = "yellow";
                             d.sides.Find("yellow")->isPlaying = false;
                         },
                         "the turn names yellow, which is not a side still playing"},
             RefusedCase{"ATurnOfAFinishedSide",
                         [](GameData& d) {
                             // Green is still among the saved sides, so its place in the ranking
                             // is what makes it finished.
                             d.turn = "green";
                             d.ranking = {"green"};
                         },
                         "the turn names green, which is not a side still playing"},
             RefusedCase{"ANextTurnThatIsNoColour", [](GameData& d) { d.nextTurn = "mauve"; },
                         "the next turn \"mauve\" is not a colour"},
             RefusedCase{"ANextTurnOfAFinishedSide",
                         [](GameData& d) {
                             // A side that has left may still be due, as play simply goes over it,
                             // but one in the ranking may not.
                             d.nextTurn = "green";
                             d.ranking = {"green"};
                         },
                         "the next turn names green, which has finished"},
             RefusedCase{"ARepeatedRanking",
                         [](GameData& d) {
                             // Each entry is a valid colour; the second is refused because green
                             // is already there.
                             d.ranking = {"green", "green"};
                         },
                         "ranking entry \"green\" is not a colour or is repeated"},
             RefusedCase{"ARankingThatIsNoColour", [](GameData& d) { d.ranking = {"gold"}; },
                         "ranking entry \"gold\" is not a colour or is repeated"},
             RefusedCase{"NoTurnWithoutYellowPlaying",
                         [](GameData& d) {
                             // Without a turn the match falls back to yellow. Taking yellow out as
                             // well leaves that fallback without a side, and the message names
                             // yellow although the snapshot never did.
                             d.turn = std::nullopt;
                             d.sides.Erase("yellow");
                         },
                         "the turn names yellow, which is not a side still playing"},
         }) {
        SCOPED_TRACE(c.name);
        // Saved anew for each case, so that one spoiled snapshot cannot carry its fault into the
        // next.
        GameData data = ToSnapshot(base, Classic(), Seats{});
        c.spoil(data);
        std::string error;
        EXPECT_EQ(FromSnapshot(data, Classic(), Rule::Classic, error), std::nullopt);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Red was on turn and comes first in colour order, so the expected yellow can come only from the
// fallback for a missing turn.
TEST(Snapshot, WithoutATurnResumesWithYellow) {
    GameData data = ToSnapshot(At({}, R, {R, Y}), Classic(), Seats{});
    data.turn = std::nullopt;
    std::string error;
    const auto p = FromSnapshot(data, Classic(), Rule::Classic, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->turn, Y);
}

struct BadText {
    const char* text;
    const char* reason;
};

// These texts fail while being read, before any question of whether they describe a match. The
// reasons give the path to the bad value, such as dM.red.pM.red 1.pI. Values are not converted:
// the string "0" is no integer, and 99999999999 is refused because it is out of range, not cut
// down to fit.
TEST(SnapshotText, IsRefusedWithAReasonWhenMalformed) {
    for (const BadText& c : {
             BadText{"", "not valid JSON"},
             BadText{"{\"md\":", "not valid JSON"},
             BadText{"[]", "the snapshot is not a JSON object"},
             BadText{"{\"md\":\"0\"}", "md is not an integer"},
             BadText{"{\"md\":99999999999}", "md is out of range"},
             BadText{"{\"t\":3}", "t is not a string"},
             BadText{"{\"dM\":[]}", "dM is not an object"},
             BadText{"{\"dM\":{\"red\":{\"o\":true}}}", "dM.red.o is not an integer"},
             BadText{"{\"dM\":{\"red\":{\"hO\":1}}}", "dM.red.hO is not a boolean"},
             BadText{"{\"dM\":{\"red\":{\"dV\":-1}}}", "dM.red.dV is negative"},
             BadText{"{\"dM\":{\"red\":{\"pM\":{\"red 1\":{\"pI\":\"x\"}}}}}",
                     "dM.red.pM.red 1.pI is not an integer"},
             BadText{"{\"rL\":[1]}", "rL holds something that is not a colour name"},
         }) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(GameData::FromJson(c.text, error), std::nullopt);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Every key may be missing from the text, and missing keys leave the defaults. Reading succeeds
// here with no sides and no turn, so a successful read alone does not mean there is a match to
// resume.
TEST(SnapshotText, OfANewRoomIsAnEmptySnapshot) {
    std::string error;
    const auto data = GameData::FromJson("{}", error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(*data, GameData{});
    EXPECT_EQ(data->turn, std::nullopt);
    EXPECT_TRUE(data->sides.empty());
}

}  // namespace
}  // namespace rulestest
