// Stacks of pieces as drawn: the pieces a newcomer traps on a star stay readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "MatchRenderKit.hpp"
#include "engine/Media.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/PieceController.hpp"

namespace {

constexpr int kStar = 23;  // a star of the track, next to green's yard

float Distance(engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

// Whether `pixel` is nearer to `colour` than to the cell, its star and the cage's grey.
bool Nearest(engine::Color pixel, engine::Color colour) {
    const engine::Color others[] = {
        {0.95f, 0.96f, 0.99f, 1}, {0.97f, 0.72f, 0.22f, 1}, {0.37f, 0.42f, 0.51f, 1}};
    for (const engine::Color& o : others)
        if (Distance(pixel, o) <= Distance(pixel, colour)) return false;
    return true;
}

struct StackRenderTest : hometest::MatchRender {
    quartet::GameController& Controller() {
        for (engine::Object* root : home.rt.Roots())
            if (auto* gc = root->GetComponentInChildren<quartet::GameController>()) return *gc;
        throw std::runtime_error("no match controller");
    }
    // The grid cell at `index`.
    quartet::SquareController& Cell(int index) {
        return *home.rt.Find("grid")
                    ->GetChild(std::size_t(index))
                    .GetComponent<quartet::SquareController>();
    }
    quartet::PieceController& Piece(const std::string& name) {
        return *Controller().GetDice(name.substr(0, name.find(' ')))->GetPiece(name);
    }
    float OwnColourShare(const quartet::PieceController& piece);
    // Puts the pieces on the cell in this order, as walks ending there would.
    void Stack(quartet::SquareController& cell, const std::vector<std::string>& pieces) {
        for (const std::string& name : pieces) {
            cell.SpawnChild(Piece(name).object());
            cell.PositionChildren();
            cell.TrapChildren();
        }
        home.rt.Advance(1);
        front->Draw();
    }
};

}  // namespace

// The share of the middle of a piece's drawn pawn that shows the piece's own colour.
float StackRenderTest::OwnColourShare(const quartet::PieceController& piece) {
    const engine::Object& o = piece.object();
    const engine::Color tint = o.GetComponent<engine::Image>()->color;
    const engine::Vec2 at = o.position();
    const engine::Vec2 half{o.size().x * o.localScale().x / 2, o.size().y * o.localScale().y / 2};
    int shown = 0, all = 0;
    for (float fx = -0.4f; fx <= 0.41f; fx += 0.1f)
        for (float fy = -0.5f; fy <= 0.51f; fy += 0.1f, ++all) {
            const engine::Color p = At({at.x + fx * half.x, at.y + fy * half.y});
            shown += Nearest(p, tint);
        }
    return float(shown) / float(all);
}

TEST_F(StackRenderTest, TrappedPiecesOnAStarShowTheirColourUnderTheCage) {
    struct Case {
        std::vector<std::string> stack;  // in arrival order: the last one is the newcomer
        std::vector<std::string> trapped;
    };
    const Case cases[] = {{{"red 1", "red 2", "green 1"}, {"red 1", "red 2"}},
                          {{"red 1", "blue 1", "green 1", "green 2"}, {"red 1", "blue 1"}}};
    quartet::SquareController& star = Cell(kStar);
    for (const Case& c : cases) {
        Stack(star, c.stack);
        const float free = OwnColourShare(Piece(c.stack.back()));
        for (const std::string& name : c.stack) {
            const bool trapped =
                std::find(c.trapped.begin(), c.trapped.end(), name) != c.trapped.end();
            EXPECT_EQ(Piece(name).IsTrapped(), trapped) << name;
            // Under the cage a trapped piece keeps a good part of the colour a free one shows.
            if (trapped) {
                EXPECT_GE(OwnColourShare(Piece(name)), 0.4f * free) << name;
            }
        }
        for (const std::string& name : c.stack) Piece(name).home->SpawnChild(Piece(name).object());
        star.TrapChildren();
    }
}

TEST_F(StackRenderTest, EverySoundTheMatchSceneNamesHasAClip) {
    std::vector<std::string> silent;
    int sources = 0;
    for (engine::Object* root : home.rt.Roots())
        root->Walk([&](engine::Object& o) {
            auto* source = o.GetComponent<engine::AudioSource>();
            if (!source) return;
            ++sources;
            if (front->audio().ClipLength(source->clip) == 0) silent.push_back(o.name());
        });
    EXPECT_GT(sources, 14) << "the fourteen sound ids and the traps of the stars";
    EXPECT_TRUE(silent.empty()) << "no clip for " << ::testing::PrintToString(silent);
}
