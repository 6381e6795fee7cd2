// A tap on a cell by the side on turn: which piece it moves, or the choice it offers on a star
// cell between the top piece and a trapped piece of the same colour.
#include <gtest/gtest.h>

#include "RulesKit.hpp"
#include "rules/Rules.hpp"

namespace rulestest {
namespace {

struct TapCase {
    const char* name;
    std::vector<Spot> spots;
    int value;  // red's throw; 0 for none
    int cell;
    // The piece the tap moves, or no value when the tap does nothing.
    std::optional<int> move;
    // The trapped piece offered beside `move`. It defaults to none because a choice comes up only
    // on a star cell.
    std::optional<int> choose = std::nullopt;
};

// GoogleTest finds this by its name and parameter types and prints the case's name in failures in
// place of its raw bytes.
void PrintTo(const TapCase& c, std::ostream* os) {
    *os << c.name;
}

class Tap : public testing::TestWithParam<TapCase> {};

TEST_P(Tap, Answers) {
    const TapCase& c = GetParam();
    Position p = At(c.spots);
    // Zero is no throw that would be accepted, so it is left out and the tap meets a position
    // before any throw.
    if (c.value) AcceptThrow(p, R, c.value);
    const TapAnswer answer = TapCell(p, Classic(), c.cell);
    EXPECT_EQ(answer.move, c.move);
    EXPECT_EQ(answer.choose, c.choose);
}

INSTANTIATE_TEST_SUITE_P(
    Taps, Tap, testing::ValuesIn([] {
        // On this cell a piece under another colour is trapped, and the cases show it moving with
        // a six only. With red 1, green 1, red 2 from the bottom, a 6 offers red 2 or red 1, while
        // a 4 moves red 2 alone. A red piece directly under red is not trapped, so no choice comes
        // up.
        const int kStar = Way(R, 8);
        return std::vector<TapCase>{
            TapCase{"TheTopPieceThatMayMove",
                    {{P(R, 2), Way(R, 3)}, {P(R, 1), Way(R, 3)}},
                    3,
                    Way(R, 3),
                    P(R, 1)},
            TapCase{"ThePieceInTheYardWithASix", {}, 6, Classic().Yard(P(R, 3)), P(R, 3)},
            TapCase{"NothingInTheYardWithoutASix", {}, 5, Classic().Yard(P(R, 3)), std::nullopt},
            TapCase{"NothingBeforeAThrow", {{P(R, 1), Way(R, 3)}}, 0, Way(R, 3), std::nullopt},
            TapCase{"NothingOnAnEmptyCell", {{P(R, 1), Way(R, 3)}}, 3, Way(R, 4), std::nullopt},
            TapCase{
                "NothingOnAnotherSidesPiece", {{P(G, 1), Way(R, 3)}}, 3, Way(R, 3), std::nullopt},
            TapCase{"NothingOnTheFinalCell", {{P(R, 1), FinalOf(R)}}, 3, FinalOf(R), std::nullopt},
            TapCase{"OnAStarTheLowestMovablePieceBelowAnotherColour",
                    {{P(R, 1), kStar}, {P(R, 2), kStar}, {P(G, 1), kStar}},
                    6,
                    kStar,
                    P(R, 1)},
            TapCase{"OnAStarNothingBelowAnotherColourWithoutASix",
                    {{P(R, 1), kStar}, {P(G, 1), kStar}},
                    5,
                    kStar,
                    std::nullopt},
            TapCase{"OnAStarTheChoiceBetweenTheTopAndItsTrappedColour",
                    {{P(R, 1), kStar}, {P(G, 1), kStar}, {P(R, 2), kStar}},
                    6,
                    kStar,
                    P(R, 2),
                    P(R, 1)},
            TapCase{"OnAStarTheTopAloneWhenTheTrappedPieceMayNotMove",
                    {{P(R, 1), kStar}, {P(G, 1), kStar}, {P(R, 2), kStar}},
                    4,
                    kStar,
                    P(R, 2)},
            TapCase{"OnAStarTheTopWhenItsColourBelowIsFree",
                    {{P(G, 1), kStar}, {P(R, 1), kStar}, {P(R, 2), kStar}},
                    6,
                    kStar,
                    P(R, 2)}};
    }()),
    [](const auto& info) { return std::string(info.param.name); });

// The position has a held 3 and a red piece that could use it, so the missing turn is the one
// thing that can keep the answer empty.
TEST(Tap, AnswersNothingOnceTheMatchIsOver) {
    Position p = At({{P(R, 1), Way(R, 3)}});
    AcceptThrow(p, R, 3);
    p.turn = std::nullopt;
    const TapAnswer answer = TapCell(p, Classic(), Way(R, 3));
    EXPECT_EQ(answer.move, std::nullopt);
    EXPECT_EQ(answer.choose, std::nullopt);
}

}  // namespace
}  // namespace rulestest
