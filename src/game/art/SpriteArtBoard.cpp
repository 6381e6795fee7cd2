// Board artwork: cells, the board itself, key-press shading, stars, traps and signals.
#include "game/art/SpriteArt.hpp"

namespace quartet::art {
namespace {

using namespace shapes;

Sdf CellBody() {
    return RoundRect({50, 50}, {38, 38}, 13);
}

void Cell(PixelCanvas& c) {
    Raised(c, CellBody(), 5);
}

void StarCell(PixelCanvas& c) {
    Cell(c);
    const Sdf star = Grow(Star({50, 52}, 25, 11, 5), 2);
    c.Shadow(star, Hex(0x8E9BB4, 0.5f), 3, {1.5f, 2});
    c.Fill(star, Vertical(Hex(0xFFD66B), Hex(0xF0A22E), 26, 76));
    c.InnerShadow(star, Hex(0xFFFFFF, 0.6f), 2, {1, 1.5f});
}

void Yard(PixelCanvas& c) {
    Raised(c, Circle({50, 50}, 39), 5);
    Inset(c, Circle({50, 50}, 25), 5, Hex(0xE9EDF3));
}

void Prison(PixelCanvas& c) {
    Cell(c);
    const Sdf window = RoundRect({50, 50}, {24, 24}, 7);
    Inset(c, window, 4, Hex(0xDDE3EC));
    for (float x : {38.f, 50.f, 62.f}) {
        const Sdf bar = Intersect(Segment({x, 20}, {x, 80}, 2.6f), window);
        c.Shadow(bar, Hex(0x5A6680, 0.4f), 2, {1, 1.5f});
        c.Fill(bar, Vertical(Hex(0x8C97AD), Hex(0x5E6A83), 26, 74));
    }
}

void Final(PixelCanvas& c) {
    Cell(c);
    Inset(c, Circle({50, 50}, 27), 5, Hex(0xE3E8F0));
    const Sdf cup = Circle({50, 50}, 13);
    c.Shadow(cup, kShadow, 4, {2, 2});
    c.Fill(cup, Diagonal(kSurfaceLight, kSurfaceDark, {37, 37}, {63, 63}));
    c.Fill(Star({50, 51}, 8, 3.6f, 5), Hex(0xF2B441));
}

// Shaded the same on every side: the board is turned half a turn for some players.
void Board(PixelCanvas& c) {
    const Sdf body = RoundRect({50, 50}, {46, 46}, 6);
    c.Shadow(body, Hex(0x8E9BB4, 0.5f), 3);
    c.Fill(body, Hex(0xF4F6FA));
    const Sdf well = RoundRect({50, 50}, {43.5f, 43.5f}, 4.5f);
    c.Fill(well, Hex(0xECF0F5));
    c.InnerShadow(well, Hex(0x8E9BB4, 0.35f), 1.2f, {0, 0.01f});
    c.Stroke(well, 0.5f, Hex(0xD3DAE5));
}

// Shading along the edges of a cell pressed below its neighbours above or to the left.
void KeyPress(PixelCanvas& c, bool up, bool left) {
    const Sdf body = CellBody();
    const Rgba shade = Hex(0x6F7D97, 0.55f);
    if (up) c.InnerShadow(body, shade, 6, {0, 7});
    if (left) c.InnerShadow(body, shade, 6, {7, 0});
}

// A cage rather than a net: the trapped pieces under it stay readable between its bars.
void Trap(PixelCanvas& c) {
    const Sdf inside = Circle({50, 50}, 46);
    Sdf cage = Outline(inside, 3);
    // Diagonal, so that the bars cross the upright pawns the same way however the board turns.
    for (float k : {-60.f, -30.f, 0.f, 30.f, 60.f}) {
        cage = Union(cage, Intersect(Segment({k, 0}, {100 + k, 100}, 1.2f), inside));
        cage = Union(cage, Intersect(Segment({k, 100}, {100 + k, 0}, 1.2f), inside));
    }
    c.Shadow(cage, Hex(0x2E3648, 0.3f), 1.5f, {1, 1.5f});
    c.Fill(cage, Vertical(Hex(0x7A869E), Hex(0x454F66), 6, 94));
}

void Signal(PixelCanvas& c) {
    const Sdf ring = Outline(Circle({50, 50}, 40), 6);
    c.Shadow(ring, Hex(0xFFFFFF, 0.55f), 6);
    c.Fill(ring, Hex(0xFFFFFF));
}

}  // namespace

std::vector<SpriteRecipe> BoardSpriteRecipes() {
    // The cells that take a side's colour also come marked, in a corner that pieces leave free.
    std::vector<SpriteRecipe> recipes = WithMarks(
        {{"cell", 128, 128, Cell}, {"yard", 128, 128, Yard}, {"prison", 128, 128, Prison}},
        {25, 25}, 10);
    const std::vector<SpriteRecipe> more = {
        {"star", 128, 128, StarCell},
        {"final", 128, 128, Final},
        {"board", 512, 512, Board, 12, 60},
        {"keypress-up", 128, 128, [](PixelCanvas& c) { KeyPress(c, true, false); }},
        {"keypress-left", 128, 128, [](PixelCanvas& c) { KeyPress(c, false, true); }},
        {"keypress-upleft", 128, 128, [](PixelCanvas& c) { KeyPress(c, true, true); }},
        {"trap", 128, 128, Trap},
        {"signal", 128, 128, Signal},
    };
    recipes.insert(recipes.end(), more.begin(), more.end());
    return recipes;
}

}  // namespace quartet::art
