// Board cells: outcome limits of both rules, the layout of stacked pieces, the key-press
// shading and the way paths are read.
#include <gtest/gtest.h>

#include "BoardTestKit.hpp"
#include "engine/Graphics.hpp"
#include "game/board/KeyPress.hpp"
#include "rules/Board.hpp"

namespace {

using namespace boardtest;
using engine::Vec2;

// A board of one coloured cell beside the shipped one's pieces: its limits as the rules read
// them.
rules::Board OneCellBoard(int req2, int max2, int main = SquareController::R) {
    // Works on a copy of the shipped board and turns its blank centre, 112, into a red cell, so no
    // cell in use is changed. The first pair of limits is fixed at 1 and 6; callers choose the
    // second pair and the next cell, where -1 means there is none.
    BoardData data = Board();
    CellData& cell = data.cells[112];
    cell.kind = CellKind::Home;
    cell.tag = "red";
    cell.main = main;
    cell.req = 1;
    cell.max = 6;
    cell.req2 = req2;
    cell.max2 = max2;
    std::string error;
    return *rules::Board::From(data, error);
}

TEST(SquareLimits, PrisonRuleValuesApplyToTheCellsColourOnly) {
    struct Case {
        rules::Rule rule;
        int req2;
        int max2;
        rules::Color piece;
        int req;
        int max;
    };
    using rules::Color;
    using rules::Rule;
    // requiredOutcome 1, maxOutcome 6 throughout.
    const Case cases[] = {
        {Rule::Prison, 3, 0, Color::Red, 3, 6},    {Rule::Prison, 3, 0, Color::Green, 1, 6},
        {Rule::Prison, 1, 0, Color::Red, 1, 6},    {Rule::Prison, 3, 4, Color::Red, 3, 4},
        {Rule::Prison, 3, 4, Color::Blue, 1, 6},   {Rule::Classic, 3, 4, Color::Red, 1, 6},
    };
    for (const auto& c : cases) {
        const rules::Limits limits = OneCellBoard(c.req2, c.max2).LimitsOf(112, c.piece, c.rule);
        EXPECT_EQ(limits.required, c.req) << c.req2 << " " << c.max2;
        EXPECT_EQ(limits.max, c.max) << c.req2 << " " << c.max2;
    }
}

TEST(SquareLimits, ThePrisonRuleHoldsOnlyOffline) {
    for (int mode : {GameSetting::COMPUTER, GameSetting::LOCAL, GameSetting::FRIENDS,
                     GameSetting::RANDOM}) {
        Match match;
        match.Load(Position{}, GameSetting::PRISON_RULE);
        // The mode changes after loading, while the chosen rule stays the prison rule. Rule()
        // therefore has to work from the mode as it is now: only the computer and local modes let
        // the choice through, and the two online modes fall back to the classic rule.
        match.game().gameSetting.mode = mode;
        const bool offline = mode == GameSetting::COMPUTER || mode == GameSetting::LOCAL;
        EXPECT_EQ(match.gc->Rule(), offline ? rules::Rule::Prison : rules::Rule::Classic) << mode;
    }
}

TEST(SquareLimits, ACellWithoutNextCellNeverLetsAPieceMove) {
    const rules::Board ends = OneCellBoard(1, 0, -1);
    // Covers each die face and one value on either side, to show that a missing next cell
    // outweighs limits the throw would meet.
    for (int outcome = 0; outcome <= 7; ++outcome)
        EXPECT_FALSE(ends.CanMove(112, outcome, rules::Color::Red, rules::Rule::Classic));
    // The same cell with a next cell is the counter-check: 1 lies within 1 to 6 and may move,
    // while 7 is over the maximum.
    const rules::Board goes = OneCellBoard(1, 0);
    EXPECT_TRUE(goes.CanMove(112, 1, rules::Color::Red, rules::Rule::Classic));
    EXPECT_FALSE(goes.CanMove(112, 7, rules::Color::Red, rules::Rule::Classic));
}

TEST(SquareLayout, PiecesShareACellByTheLayoutTable) {
    Match match;
    const int cell = PathCell("red", 10);
    Position position;
    position.at = {{"red 1", cell}, {"red 2", cell}};
    match.Load(position);
    SquareController& square = *match.Piece("red 1").Cell();
    ASSERT_EQ(square.childCount, 2);
    const auto pieces = square.Pieces();
    // Two pieces are pushed apart along a diagonal and drawn at 0.8 of their size, so both stay
    // visible. The order of Pieces() decides which one gets which place.
    EXPECT_EQ(pieces[0]->object().localPosition(), (engine::Vec3{-11, 13, 0}));
    EXPECT_EQ(pieces[1]->object().localPosition(), (engine::Vec3{20, -17, 0}));
    EXPECT_FLOAT_EQ(pieces[0]->object().localScale().x, 0.8f);
    // One leaves: the other goes back to the middle at full size.
    SquareController& home = *match.Piece("red 2").GetHome();
    // Moving the piece to its home cell must also make the cell it leaves lay out its remaining
    // piece, as nothing here asks that cell to do so. A single piece sits at x 7 and not at the
    // origin.
    home.SpawnChild(pieces[1]->object());
    EXPECT_EQ(pieces[0]->object().localPosition(), (engine::Vec3{7, 0, 0}));
    EXPECT_FLOAT_EQ(pieces[0]->object().localScale().x, 1.0f);
}

TEST(SquareLayout, TheFifthPieceSitsFullSizeOverTheOtherFour) {
    Match match;
    const int cell = PathCell("red", 12);
    Position position;
    position.sides = {"red", "green", "yellow"};
    position.at = {
        {"red 1", cell}, {"red 2", cell}, {"red 3", cell}, {"red 4", cell}, {"green 1", cell}};
    // Not a position play can reach (two colours on an ordinary cell), so build it by hand.
    match.Load(Position{});
    // No piece stands on the cell yet, so it cannot be reached through a piece and is looked up by
    // index. Grid children without a SquareController are passed over.
    SquareController* square = nullptr;
    for (const auto& child : match.gc->grid->children())
        if (auto* c = child->GetComponent<SquareController>(); c && c->myIndex == cell) square = c;
    ASSERT_NE(square, nullptr);
    // The order of spawning is the order in the cell, so green 1, added last, becomes the fifth
    // piece.
    for (const char* name : {"red 1", "red 2", "red 3", "red 4", "green 1"})
        square->SpawnChild(match.Piece(name).object());
    square->PositionChildren();
    const auto pieces = square->Pieces();
    ASSERT_EQ(pieces.size(), 5u);
    // The fifth piece gets the same place and size as a piece standing alone, while the first
    // piece of the four below shrinks to 0.6.
    EXPECT_EQ(pieces[4]->object().localPosition(), (engine::Vec3{7, 0, 0}));
    EXPECT_FLOAT_EQ(pieces[4]->object().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(pieces[0]->object().localScale().x, 0.6f);
    // An index outside the table still gives a usable answer: the origin at 0.6.
    const auto place = square->GetScaleAndPosition(-1);
    EXPECT_EQ(place.position, (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(place.scale.x, 0.6f);
}

TEST(SquareKeyPress, ShadowsFollowTheNeighbours) {
    struct Case {
        int index;
        std::vector<int> occupiedNeighbours;  // grid indices also holding pieces
        std::string sprite;                   // "" when the marker hides
    };
    // 90 is in the left column; 91 has 90 to its left and 76 (a prison slot) above.
    const Case cases[] = {
        {90, {}, "keypress-up"},
        {92, {}, "keypress-upleft"},
        {92, {91}, "keypress-up"},
    };
    for (const auto& c : cases) {
        Match match;
        Position position;
        position.at = {{"red 1", c.index}};
        int n = 2;
        // The neighbours take red 2, red 3 and so on, as red 1 stands on the cell under test. That
        // leaves room for three of them.
        for (int other : c.occupiedNeighbours) position.at["red " + std::to_string(n++)] = other;
        match.Load(position);
        SquareController& cell = *match.Piece("red 1").Cell();
        // The shading is worked out on this call from the neighbours as they stand, so the whole
        // position has to be loaded first.
        cell.SetKeyState();
        ASSERT_TRUE(cell.keyPressed);
        auto& marker = cell.keyPressed->object();
        if (c.sprite.empty()) {
            EXPECT_FALSE(marker.activeSelf()) << c.index;
        } else {
            EXPECT_TRUE(marker.activeSelf()) << c.index;
            EXPECT_EQ(marker.GetComponent<engine::Image>()->sprite, c.sprite) << c.index;
        }
    }
}

TEST(SquarePaths, EveryGridCellKnowsItsIndexAndThePathBehindIt) {
    Match match;
    match.Load(Position{});
    const auto& grid = *match.gc->grid;
    ASSERT_EQ(grid.childCount(), 225u);
    for (std::size_t i = 0; i < grid.childCount(); ++i) {
        // Blank spots have no SquareController but still take a place among the children. This is
        // what keeps a cell's index equal to its child position.
        if (auto* cell = grid.GetChild(i).GetComponent<SquareController>()) {
            EXPECT_EQ(cell->myIndex, int(i));
        }
    }
    const auto path = BoardValidator::Path(Board(), "red");
    // The first cell of the path has no cell before it in the list, so k starts at 1. The last six
    // are left out: on a path of 20 cells k would run from 1 to 13.
    for (std::size_t k = 1; k + 6 < path.size(); ++k)
        EXPECT_EQ(match.gc->rulesBoard->Cell(path[k]).prev, path[k - 1]) << path[k];
}

}  // namespace
