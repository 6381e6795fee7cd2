// The computer's pick of a piece: a capture, then leaving the yard, then freeing a prisoner,
// then finishing, then the best score with its tie rule; and the pick made for a person when
// the choice cannot matter.
#include <gtest/gtest.h>

#include "RulesKit.hpp"
#include "rules/ComputerPlayer.hpp"
#include "rules/Rules.hpp"

namespace rulestest {
namespace {

// One position, the value red throws in it and the piece the computer must then pick. Pieces not
// listed in spots stay where the starting position puts them, so a six may also let a red piece
// out of the yard.
struct PickCase {
    const char* name;
    std::vector<Spot> spots;
    int value;  // red's throw
    int pick;
    // The pick alone cannot always tell which rule made it: in the two cases that forbid a
    // capture, red 1 is the answer either way, so the trace must also show that the choice went on
    // to GetPreferedPiece. The default empty text is found in any trace and so checks nothing.
    const char* traced = "";  // a line the reasoning must show
};

void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

class ComputerPicks : public testing::TestWithParam<PickCase> {};

TEST_P(ComputerPicks, ThePieceItsRulesName) {
    const PickCase& c = GetParam();
    Position p = At(c.spots);
    // AutoPiece is given no throw, so it works from the one this call leaves in the position. A
    // refused throw yields no events and ends the case here.
    ASSERT_FALSE(AcceptThrow(p, R, c.value).empty());
    std::string trace;
    const auto picked =
        AutoPiece(p, Classic(), R, true, [&](std::string_view line) { (trace += line) += '\n'; });
    // Ends the case before an empty pick could be dereferenced below.
    ASSERT_TRUE(picked);
    EXPECT_EQ(Classic().PieceName(*picked), Classic().PieceName(c.pick)) << trace;
    EXPECT_NE(trace.find(c.traced), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(
    Computer, ComputerPicks, testing::ValuesIn([] {
        // Red pieces parked on the final cell cannot move, which keeps other rules out of a case.
        // With red 3 and red 4 parked, a six can either free red 2 or carry red 1 from way cell -7
        // to the final cell at -1; left in the yard, they could come out with that six, which
        // ranks above both.
        const int final = FinalOf(R);
        // A capture is judged by where the throw lands: from way cell 1 a six reaches the lone
        // green on 7. From 5 a three reaches the star on 8, and from 2 it reaches two greens on 5,
        // and neither counts as a capture.
        return std::vector<PickCase>{
            {"ACaptureBeatsLeavingTheYard",
             {{P(R, 1), Way(R, 1)}, {P(G, 1), Way(R, 7)}},
             6,
             P(R, 1)},
            {"AMovablePieceOnItsOwnColourEarlierStopsTheCaptureSearch",
             {{P(R, 4), Way(R, 1)}, {P(G, 1), Way(R, 7)}},
             6,
             P(R, 1)},
            {"NoCaptureIsPlannedOntoAStar",
             {{P(R, 1), Way(R, 5)},
              {P(G, 1), Way(R, 8)},
              {P(R, 2), Way(R, 30)},
              {P(R, 3), final},
              {P(R, 4), final}},
             3,
             P(R, 1),
             "GetPreferedPiece"},
            {"NoCaptureIsPlannedOntoTwoPieces",
             {{P(R, 1), Way(R, 2)},
              {P(G, 1), Way(R, 5)},
              {P(G, 2), Way(R, 5)},
              {P(R, 2), Way(R, 30)},
              {P(R, 3), final},
              {P(R, 4), final}},
             3,
             P(R, 1),
             "GetPreferedPiece"},
            {"LeavingTheYardBeatsFreeingAPrisoner", {{P(R, 1), Prison(G, R)}}, 6, P(R, 2)},
            {"FreeingAPrisonerBeatsFinishing",
             {{P(R, 1), Way(R, -7)}, {P(R, 2), Prison(G, R)}, {P(R, 3), final}, {P(R, 4), final}},
             6,
             P(R, 2)},
            {"FinishingBeatsScoring",
             {{P(R, 1), Way(R, 3)}, {P(R, 2), Way(R, -4)}, {P(R, 3), final}, {P(R, 4), final}},
             3,
             P(R, 2)},
            {"ScoringPrefersAPieceInDanger",
             {{P(R, 1), Way(R, 30)},
              {P(R, 2), Way(R, 10)},
              {P(G, 1), Way(R, 7)},
              {P(R, 3), final},
              {P(R, 4), final}},
             2,
             P(R, 2),
             "red 2 is in danger range: 1"},
            {"ATieWithoutDangerOrFollowKeepsTheEarlierPiece",
             {{P(R, 1), Way(R, 30)}, {P(R, 2), Way(R, 40)}, {P(R, 3), final}, {P(R, 4), final}},
             2,
             P(R, 1),
             "red 2 pts: 1 vs 1"},
            {"ATieGoesToThePieceLastFoundAbleToFollowAnother",
             {{P(R, 1), Way(R, 32)},
              {P(R, 2), Way(R, 40)},
              {P(G, 1), Way(R, 45)},
              {P(R, 3), final},
              {P(R, 4), final}},
             2,
             P(R, 2),
             "red 2 pts: 2 vs 2"},
            {"ATieGoesToThePieceLastFoundInDangerThoughItScoredLower",
             {{P(R, 1), Way(R, 11)},
              {P(G, 1), Way(R, 6)},
              {P(Y, 1), Way(R, 12)},
              {P(R, 2), Way(R, 31)},
              {P(R, 3), Way(R, 36)},
              {P(R, 4), final}},
             3,
             P(R, 1),
             "red 3 pts: 2 vs 2"},
        };
    }()),
    [](const auto& info) { return std::string(info.param.name); });

// Who moves without a person's choice.
struct AutoCase {
    const char* name;
    std::vector<Spot> spots;
    int value;
    bool computer;
    // Empty when no piece is to be moved automatically: nothing can move, or a person has a real
    // choice.
    std::optional<int> pick;
};

// Red 3 and red 4 together on way cell 3 both reach 5 with a two, so the first of them is moved
// for a person. On cells 3 and 9 they would reach 5 and 11, which is a real choice, and only the
// computer gets a pick.
TEST(AutoPiece, MovesWhatCannotMatterAndLeavesARealChoiceToThePerson) {
    for (const AutoCase& c : {
             AutoCase{"TheOnlyMovablePieceForAPerson", {{P(R, 2), Way(R, 3)}}, 3, false, P(R, 2)},
             AutoCase{"TheFirstOfPiecesAllInTheYard", {}, 6, false, P(R, 1)},
             AutoCase{"TheFirstOfPiecesAllOnOneCell",
                      {{P(R, 3), Way(R, 3)},
                       {P(R, 4), Way(R, 3)},
                       {P(R, 1), FinalOf(R)},
                       {P(R, 2), FinalOf(R)}},
                      2,
                      false,
                      P(R, 3)},
             AutoCase{"NoneForAPersonsRealChoice",
                      {{P(R, 3), Way(R, 3)}, {P(R, 4), Way(R, 9)}},
                      2,
                      false,
                      std::nullopt},
             AutoCase{"TheComputersPickOfARealChoice",
                      {{P(R, 3), Way(R, 3)}, {P(R, 4), Way(R, 9)}},
                      2,
                      true,
                      P(R, 3)},
             AutoCase{"NoneWhenNothingCanMove", {}, 3, true, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        Position p = At(c.spots);
        AcceptThrow(p, R, c.value);
        EXPECT_EQ(AutoPiece(p, Classic(), R, c.computer), c.pick);
    }
}

// Hands over the empty candidate list directly, without going through AutoPiece.
TEST(RuledPiece, PicksNothingFromNothing) {
    EXPECT_EQ(RuledPiece(At({}), Classic(), R, {}), std::nullopt);
}

}  // namespace
}  // namespace rulestest
