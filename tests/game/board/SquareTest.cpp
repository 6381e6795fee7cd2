// Board cells: outcome limits of both rules, the layout of stacked pieces, the key-press
// shading and the way paths are read.
#include <gtest/gtest.h>

#include "BoardTestKit.hpp"
#include "engine/Graphics.hpp"
#include "game/board/KeyPress.hpp"

namespace {

using namespace boardtest;
using engine::Vec2;

// A single cell in its own runtime with no board around it, for tests that need just a name and a
// tag. The cell pointer refers to a component inside that runtime and is valid as long as this
// struct lives.
struct LooseCell {
    engine::Runtime runtime;
    SquareController* cell = nullptr;
    LooseCell(const std::string& name, const std::string& tag) {
        engine::Object& o = runtime.CreateObject(name);
        o.SetTag(tag);
        cell = &o.AddComponent<SquareController>();
    }
};

TEST(SquareLimits, PrisonRuleValuesApplyOnlyOfflineToTheirColour) {
    struct Case {
        const char* name;
        const char* tag;
        int mode;
        int rule;
        int req2;
        int max2;
        const char* piece;
        int req;
        int max;
    };
    // requiredOutcome 1, maxOutcome 6 throughout.
    const Case cases[] = {
        {"Cell (1)", "red", GameSetting::COMPUTER, 1, 3, 0, "red", 3, 6},
        {"Cell (1)", "red", GameSetting::COMPUTER, 1, 3, 0, "green", 1, 6},
        {"Cell (1)", "red", GameSetting::COMPUTER, 1, 1, 0, "red", 1, 6},
        {"redStar", "star", GameSetting::COMPUTER, 1, 1, 0, "red", 1, 6},
        {"redStar", "star", GameSetting::COMPUTER, 1, 4, 5, "red", 4, 5},
        {"redStar", "star", GameSetting::COMPUTER, 1, 4, 5, "blue", 1, 6},
        {"Cell (1)", "red", GameSetting::COMPUTER, 1, 3, 4, "red", 3, 4},
        {"Cell (1)", "red", GameSetting::COMPUTER, 0, 3, 4, "red", 1, 6},
        {"Cell (1)", "red", GameSetting::FRIENDS, 1, 3, 4, "red", 1, 6},
        {"Cell (1)", "red", GameSetting::RANDOM, 1, 3, 4, "red", 1, 6},
    };
    for (const auto& c : cases) {
        LooseCell loose(c.name, c.tag);
        loose.cell->mode2RequiredOutcome = c.req2;
        loose.cell->mode2MaxOutcome = c.max2;
        // The settings belong to the runtime, so each case starts from fresh ones, and they must
        // be filled in before the limits are asked for.
        GameSetting& setting = GameState::Of(loose.runtime).gameSetting;
        setting.mode = c.mode;
        setting.gameRule = c.rule;
        EXPECT_EQ(loose.cell->GetReqrdOutcome(c.piece), c.req) << c.name << " " << c.piece;
        EXPECT_EQ(loose.cell->GetMaxOutcome(c.piece), c.max) << c.name << " " << c.piece;
    }
}

TEST(SquareLimits, ACellWithoutNextCellNeverLetsAPieceMove) {
    LooseCell loose("Cell (3)", "Untagged");
    // A direction of -1 means that no cell follows. The loop goes one past each end of the die, so
    // neither 0 nor 7 slips through.
    loose.cell->mainDirection = -1;
    for (int outcome = 0; outcome <= 7; ++outcome)
        EXPECT_FALSE(loose.cell->CanMove(outcome, "red"));
    // With a direction set, the same cell accepts a 1, which shows that the refusals came from the
    // missing direction. Seven still fails because it exceeds the maximum of 6.
    loose.cell->mainDirection = SquareController::R;
    EXPECT_TRUE(loose.cell->CanMove(1, "red"));
    EXPECT_FALSE(loose.cell->CanMove(7, "red"));
}

TEST(SquareLayout, PiecesShareACellByTheLayoutTable) {
    Match match;
    const int cell = PathCell("red", 10);
    Position position;
    position.at = {{"red 1", cell}, {"red 2", cell}};
    match.Load(position);
    SquareController& square = *match.Piece("red 1").Cell();
    ASSERT_EQ(square.childCount, 2);
    // Taken while both pieces are here, so index 0 still names the one that stays and index 1 the
    // one that leaves after the move below.
    const auto pieces = square.Pieces();
    EXPECT_EQ(pieces[0]->object().localPosition(), (engine::Vec3{-11, 13, 0}));
    EXPECT_EQ(pieces[1]->object().localPosition(), (engine::Vec3{20, -17, 0}));
    EXPECT_FLOAT_EQ(pieces[0]->object().localScale().x, 0.8f);
    // One leaves: the other goes back to the middle at full size.
    SquareController& home = *match.Piece("red 2").GetHome();
    // Placing the piece in its home cell takes it out of this one, and the old cell must lay out
    // the remaining piece without a separate call.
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
    SquareController* square = nullptr;
    // Not every child of the grid is a cell, so those without a SquareController are passed over.
    for (const auto& child : match.gc->grid->children())
        if (auto* c = child->GetComponent<SquareController>(); c && c->myIndex == cell) square = c;
    ASSERT_NE(square, nullptr);
    for (const char* name : {"red 1", "red 2", "red 3", "red 4", "green 1"})
        square->SpawnChild(match.Piece(name).object());
    // Lays out all five once the last is in. The first four shrink to 0.6, and the fifth lies over
    // them at full size in the place a lone piece would take.
    square->PositionChildren();
    const auto pieces = square->Pieces();
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[4]->object().localPosition(), (engine::Vec3{7, 0, 0}));
    EXPECT_FLOAT_EQ(pieces[4]->object().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(pieces[0]->object().localScale().x, 0.6f);
    // An index outside the layout must still give a usable answer: no offset and the small scale.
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
        // Red 1 stands on the cell under test, so neighbours are filled from red 2 on. With four
        // pieces to a colour, a case can name at most three.
        for (int other : c.occupiedNeighbours) position.at["red " + std::to_string(n++)] = other;
        match.Load(position);
        SquareController& cell = *match.Piece("red 1").Cell();
        // Called after the load has placed all pieces, because the shading depends on which
        // neighbouring cells are occupied.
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
        if (auto* cell = grid.GetChild(i).GetComponent<SquareController>()) {
            // Saved positions and paths refer to cells by number, so a cell's index must equal its
            // place among the grid's children. Children that are not cells still take up a number.
            EXPECT_EQ(cell->myIndex, int(i));
        }
    }
    const auto path = BoardValidator::Path(Board(), "red");
    // Starts at 1 because the first entry has nothing before it on the path, and leaves out the
    // last six entries. Adding 6 on the left avoids unsigned wrap-around with a short path; with
    // 10 entries, k would run from 1 to 3.
    for (std::size_t k = 1; k + 6 < path.size(); ++k) {
        auto* cell = grid.GetChild(std::size_t(path[k])).GetComponent<SquareController>();
        ASSERT_TRUE(cell->prevSquare) << path[k];
        // The link must follow red's path backwards, which need not be the neighbouring grid
        // index: at a corner the previous cell can be a whole row away.
        EXPECT_EQ(cell->prevSquare->myIndex, path[k - 1]);
    }
}

}  // namespace
