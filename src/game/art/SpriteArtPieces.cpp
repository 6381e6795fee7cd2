// Piece artwork: the pawn, dice faces, medals, coins and the stamp.
#include "game/art/SpriteArt.hpp"

#include <array>
#include <string>
#include <utility>

namespace quartet::art {
namespace {

using namespace shapes;

// Blends head, body and base into one outline, so that fills, rims and strokes run round the whole
// figure without seams. The parts overlap first: the head reaches down to y 37 (21 + 16) and the
// body starts at 32. Pawn, ColouredPawn and PawnBase all build on this shape, so changing it here
// keeps the rim below aligned with the pawn above.
Sdf PawnShape() {
    const Sdf head = Circle({50, 21}, 16);
    const Sdf body = Polygon({{42, 32}, {58, 32}, {72, 78}, {28, 78}});
    const Sdf base = RoundRect({50, 83}, {31, 9}, 8);
    return SmoothUnion(SmoothUnion(head, body, 5), base, 4);
}

// Drawn white and grey so that an image colour tints it to the piece's colour.
void Pawn(PixelCanvas& c) {
    const Sdf pawn = PawnShape();
    c.Fill(pawn, Diagonal(Hex(0xFFFFFF), Hex(0x8D95A8), {30, 15}, {72, 90}));
    // The sign of the offset picks the edge: {-3, -3} darkens the lower right, {2, 2} brightens
    // the upper left. Both lie over the gradient, so they have to follow the fill.
    c.InnerShadow(pawn, Hex(0x5C6478, 0.45f), 4, {-3, -3});
    c.InnerShadow(pawn, Hex(0xFFFFFF, 0.8f), 3, {2, 2});
    c.Stroke(pawn, 1.6f, Hex(0x4D5567, 0.7f));
    c.Fill(
        [](Vec2 p) {
            // An ellipse made by squeezing x before measuring: it reaches 4.5 units up and down
            // but 1.2 * 4.5 = 5.4 to each side of {44, 14}, a glint on the upper left of the head.
            return Length({(p.x - 44) / 1.2f, p.y - 14}) - 4.5f;
        },
        Hex(0xFFFFFF, 0.85f));
}

// A pawn painted in a side's colour, for pictures of a side outside the board.
void ColouredPawn(PixelCanvas& c, Rgba colour) {
    const Sdf pawn = PawnShape();
    // Same steps as Pawn, but the light and dark ends come from the side's colour, so the result
    // needs no tint afterwards.
    c.Fill(pawn, Diagonal(Mix(colour, Hex(0xFFFFFF), 0.35f), Mix(colour, Hex(0x000000), 0.3f),
                          {30, 15}, {72, 90}));
    c.InnerShadow(pawn, Hex(0x20242E, 0.35f), 4, {-3, -3});
    c.InnerShadow(pawn, Hex(0xFFFFFF, 0.6f), 3, {2, 2});
    c.Stroke(pawn, 1.6f, Mix(colour, Hex(0x000000), 0.5f));
}

// Drawn untinted below the pawn: a shadow and a pale rim, so a piece stands out even on a
// cell of its own colour.
void PawnBase(PixelCanvas& c) {
    c.Shadow(
        [](Vec2 p) {
            // A flat ellipse under the pawn's foot: half-width 2.1 * 16 = 33.6, half-height 0.5 *
            // 16 = 8, moved slightly right to agree with light from the top-left.
            return Length({(p.x - 52) / 2.1f, (p.y - 92) / 0.5f}) - 16;
        },
        Hex(0x3A4356, 0.5f), 6);
    const Sdf pawn = PawnShape();
    // The dark outline goes first because it is the wider one: grown by 4.2 against 3, it leaves
    // about 1.2 units showing round the pale rim. In the other order it would veil the rim.
    c.Fill(Grow(pawn, 4.2f), Hex(0x3A4356, 0.35f));
    c.Fill(Grow(pawn, 3), Hex(0xFFFFFF, 0.95f));
}

Sdf DieBody() {
    return RoundRect({50, 50}, {37, 37}, 12);
}

// Paints the body, then the pips that the row for `face` switches on. `face` indexes the table
// unchecked, so it must be 0 to 6; 0 gives a blank die.
void Die(PixelCanvas& c, int face) {
    Raised(c, DieBody(), 5);
    static constexpr std::array<std::array<int, 7>, 7> kPips = {{
        {0, 0, 0, 0, 0, 0, 0},  // blank
        {0, 0, 0, 1, 0, 0, 0},  // centre only
        {1, 0, 0, 0, 0, 0, 1},  // two corners
        {1, 0, 0, 1, 0, 0, 1},
        {1, 1, 0, 0, 0, 1, 1},
        {1, 1, 0, 1, 0, 1, 1},
        {1, 1, 1, 0, 1, 1, 1},
    }};
    // Pip slots: top-left, top-right, middle-left, centre, middle-right, bottom-left, bottom-right.
    static constexpr std::array<Vec2, 7> kSlots = {
        {{31, 31}, {69, 31}, {31, 50}, {50, 50}, {69, 50}, {31, 69}, {69, 69}}};
    for (std::size_t i = 0; i < kSlots.size(); ++i) {
        // Face 5, for instance, has the row 1,1,0,1,0,1,1: the four corners and the centre, with
        // both middle slots skipped.
        if (!kPips[std::size_t(face)][i]) continue;
        // The lone pip of face 1 is larger, radius 9 instead of 7. Its gradient centre sits 2
        // units up and left of the pip's own.
        const Sdf pip = Circle(kSlots[i], face == 1 ? 9.f : 7.f);
        c.Fill(pip, Radial(kSlots[i] - Vec2{2, 2}, 9, Hex(0x56617C), Hex(0x2E3547)));
        c.InnerShadow(pip, Hex(0x10141E, 0.6f), 2.5f, {1.5f, 1.5f});
    }
}

struct Metal {
    Rgba light, dark, ribbonA, ribbonB;
};

// Both ribbons end on the same edge, x 42 to 58 at y 46, and the disc starts at y 32 (62 - 30).
// Painting the disc after them hides the place where they meet.
void Medal(PixelCanvas& c, const Metal& m) {
    const Sdf left = Polygon({{30, 4}, {46, 4}, {58, 46}, {42, 46}});
    const Sdf right = Polygon({{54, 4}, {70, 4}, {58, 46}, {42, 46}});
    c.Fill(left, Vertical(m.ribbonA, Mix(m.ribbonA, Hex(0x000000), 0.3f), 4, 46));
    c.Fill(right, Vertical(m.ribbonB, Mix(m.ribbonB, Hex(0x000000), 0.3f), 4, 46));
    const Sdf disc = Circle({50, 62}, 30);
    c.Shadow(disc, Hex(0x3A4356, 0.45f), 5, {2.5f, 3});
    c.Fill(disc, Diagonal(m.light, m.dark, {26, 38}, {74, 90}));
    c.Stroke(Circle({50, 62}, 23), 2.2f, Mix(m.dark, Hex(0x000000), 0.15f));
    c.InnerShadow(disc, Hex(0xFFFFFF, 0.6f), 3, {2, 2});
    const Sdf star = Grow(Star({50, 63}, 15, 6.5f, 5), 1);
    // The star's gradient runs from dark to light, against the disc's light to dark, so it stands
    // out from metal of the same two colours.
    c.Fill(star, Diagonal(m.dark, m.light, {36, 48}, {64, 78}));
    c.InnerShadow(star, Hex(0xFFFFFF, 0.5f), 1.5f, {1, 1});
}

void Coin(PixelCanvas& c) {
    const Sdf disc = Circle({50, 50}, 40);
    c.Shadow(disc, Hex(0x3A4356, 0.4f), 5, {2.5f, 3});
    c.Fill(disc, Diagonal(Hex(0xFFE07A), Hex(0xD08C12), {14, 14}, {86, 86}));
    // A pale edge at the upper left and a brown one at the lower right, by opposite offsets, give
    // the coin its thickness.
    c.InnerShadow(disc, Hex(0xFFFFFF, 0.7f), 3, {2, 2});
    c.InnerShadow(disc, Hex(0x8A5A00, 0.5f), 3, {-2, -2});
    const Sdf rim = Circle({50, 50}, 30);
    Inset(c, rim, 3, Hex(0xF4C24A));
    const Sdf mark = Grow(Regular({50, 50}, 13, 4), 1.5f);
    c.Fill(mark, Diagonal(Hex(0xFFF1B8), Hex(0xE0A32A), {38, 38}, {62, 62}));
}

// Drawn pale so that an image colour gives the ink.
void Stamp(PixelCanvas& c) {
    const Sdf edge = Outline(Star({50, 50}, 43, 39, 28), 3.5f);
    const Sdf inner = Outline(Circle({50, 50}, 31), 3);
    const Sdf star = Grow(Star({50, 52}, 19, 8, 5), 1);
    // Everything is joined before the single fill: the ink is slightly transparent, and separate
    // fills would show denser wherever two parts overlap.
    const Sdf ink = Union(Union(edge, inner), star);
    c.Fill(ink, Hex(0xFFFFFF, 0.92f));
}

}  // namespace


// All sizes are fractions of `r`, so one drawing serves both cells and pawns. The cases must keep
// the order of kMarkNames, since WithMarks names a twin by the same index it paints with; an index
// outside 0 to 2 gives the diamond.
void PaintMark(PixelCanvas& c, int mark, Vec2 centre, float r) {
    Sdf shape;
    switch (mark) {
        case 0:
            shape = Grow(Polygon({{centre.x, centre.y - r}, {centre.x + r, centre.y + 0.8f * r},
                                  {centre.x - r, centre.y + 0.8f * r}}),
                         r * 0.08f);
            break;
        case 1:
            shape = RoundRect(centre, {0.8f * r, 0.8f * r}, r * 0.12f);
            break;
        case 2:
            shape = Outline(Circle(centre, 0.78f * r), 0.26f * r);
            break;
        default:
            shape = Polygon({{centre.x, centre.y - r},
                             {centre.x + r, centre.y},
                             {centre.x, centre.y + r},
                             {centre.x - r, centre.y}});
    }
    // The rim is the same shape grown by 0.22 * r, 3.3 units for the pawn's radius of 15, and has
    // to be painted before the ink that covers its middle.
    c.Fill(Grow(shape, 0.22f * r), Hex(0xFFFFFF, 0.9f));
    c.Fill(shape, Hex(0x1E2430));
}

// Returns the plain recipes first, in their order, followed by four twins for each: three recipes
// become 3 + 12 = 15.
std::vector<SpriteRecipe> WithMarks(std::vector<SpriteRecipe> recipes, Vec2 centre, float r) {
    // Fixed before the loop, because the twins are appended to the vector being read; testing the
    // live size would go on marking twins without end.
    const std::size_t plain = recipes.size();
    for (std::size_t i = 0; i < plain; ++i)
        for (int mark = 0; mark < 4; ++mark) {
            // A copy, not a reference: push_back may move the vector's storage. It also carries
            // over the size and the remaining fields, so a twin differs only in its id and
            // painting.
            SpriteRecipe twin = recipes[i];
            twin.id += std::string("-") + kMarkNames[mark];
            // Holds the plain painter and the mark's data by value, since the recipe is painted
            // after this function has returned. The mark comes last, over the finished picture.
            twin.paint = [paint = recipes[i].paint, mark, centre, r](PixelCanvas& c) {
                paint(c);
                PaintMark(c, mark, centre, r);
            };
            recipes.push_back(std::move(twin));
        }
    return recipes;
}


std::vector<SpriteRecipe> PieceSpriteRecipes() {
    // The pawn and its marked twins: the mark sits on the body, below the head.
    std::vector<SpriteRecipe> recipes =
        art::WithMarks({{"pawn", 128, 128, Pawn, 0, 0, "pawn-base"}}, {50, 62}, 15);
    const std::vector<SpriteRecipe> more = {
        {"pawn-base", 128, 128, PawnBase},
        {"dice-blank", 128, 128, [](PixelCanvas& c) { Die(c, 0); }},
        {"coin", 128, 128, Coin},
        {"stamp", 128, 128, Stamp}};
    recipes.insert(recipes.end(), more.begin(), more.end());
    // The colours of the sides as the board tints them.
    const std::array<std::pair<const char*, Rgba>, 4> sides = {{{"red", Hex(0xE53935)},
                                                                 {"green", Hex(0x43A047)},
                                                                 {"yellow", Hex(0xFDD835)},
                                                                 {"blue", Hex(0x1E88E5)}}};
    // These pawns carry their own colour and share the untinted base of the plain pawn.
    for (const auto& [name, colour] : sides)
        recipes.push_back({std::string("pawn-") + name, 128, 128,
                           [colour](PixelCanvas& c) { ColouredPawn(c, colour); }, 0, 0,
                           "pawn-base"});
    for (int face = 1; face <= 6; ++face)
        recipes.push_back(
            {"dice-" + std::to_string(face), 128, 128, [face](PixelCanvas& c) { Die(c, face); }});
    const std::array<Metal, 4> metals = {{
        {Hex(0xFFE58A), Hex(0xD39A1E), Hex(0xE5484D), Hex(0xC23036)},
        {Hex(0xF4F6FA), Hex(0xA3ADBD), Hex(0x4C7BE8), Hex(0x3358B8)},
        {Hex(0xF1B786), Hex(0xA9652F), Hex(0x3FAE6A), Hex(0x2B8A50)},
        {Hex(0xD9E1EE), Hex(0x8795AE), Hex(0x9AA6BC), Hex(0x7A869D)},
    }};
    // Rank 1 takes metals[0], rank 4 metals[3], so the table must stay in ranking order. Each
    // painter keeps its own copy of the metal, as the table ends with this function.
    for (int rank = 1; rank <= 4; ++rank)
        recipes.push_back({"medal-" + std::to_string(rank), 128, 128,
                           [m = metals[std::size_t(rank - 1)]](PixelCanvas& c) { Medal(c, m); }});
    return recipes;
}

}  // namespace quartet::art
