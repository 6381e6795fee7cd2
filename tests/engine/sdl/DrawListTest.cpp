// Which pixels two frames' quad lists can draw differently, and how changed rects combine.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/sdl/DrawList.hpp"

namespace engine::sdl {
namespace {

// Checks the pure geometry behind incremental drawing, with no renderer involved. Short quad specs
// are turned into draw commands, two lists of them are compared into a dirty region, and single
// points are then looked up in its rects. Further tests take the parts alone: the bounds a command
// computes from its corners and clip, and how a region merges the rects added to it.
constexpr SDL_Rect kScreen{0, 0, 1000, 1000};

// The defaults describe an opaque quad clipped only by the screen, so a case spells out just the
// fields up to the one it varies.
struct QuadSpec {
    float x, y, w, h;
    std::uint64_t serial = 0;
    Uint8 alpha = 255;
    SDL_Rect clip = kScreen;
};

DrawCommand Quad(const QuadSpec& q) {
    auto v = [&](float x, float y) { return SDL_Vertex{{x, y}, {255, 255, 255, q.alpha}, {0, 0}}; };
    // The corners run around the quad from the top left, not in rows; a different order would fold
    // the shape.
    return DrawCommand::Quad(
        nullptr, q.serial, SDL_BLENDMODE_BLEND, q.clip,
        {v(q.x, q.y), v(q.x + q.w, q.y), v(q.x + q.w, q.y + q.h), v(q.x, q.y + q.h)});
}

bool Covers(const DirtyRegion& region, SDL_Point p) {
    // SDL counts a rect's left and top edges as inside and its right and bottom edges as outside.
    for (const SDL_Rect& r : region.rects())
        if (SDL_PointInRect(&p, &r)) return true;
    return false;
}

// A and C overlap from 120 to 150 on both axes, so their drawing order matters there; B touches
// neither.
const QuadSpec kA{100, 100, 50, 50}, kB{600, 600, 80, 80}, kC{120, 120, 50, 50};

TEST(ChangedArea, CoversWhatChangedAndNothingElse) {
    struct Case {
        std::string what;
        std::vector<QuadSpec> before, after;
        std::vector<SDL_Point> dirty, clean;
    };
    // The points are picked to tell the cases apart: 125, 125 lies in A, 640, 640 is the middle of
    // B, and 140, 140 is in the overlap of A and C. In the clipping case A ends at x = 120
    // afterwards, so 125, 125 is in the strip it lost. In the case with serial 7 nothing but the
    // serial differs, so that alone must count as a change.
    const std::vector<Case> cases = {
        {"nothing changed", {kA, kB}, {kA, kB}, {}, {{125, 125}, {640, 640}}},
        {"a quad moved",
         {kA, kB},
         {{300, 100, 50, 50}, kB},
         {{125, 125}, {325, 125}},
         {{640, 640}}},
        {"two overlapping quads swapped", {kA, kC, kB}, {kC, kA, kB}, {{140, 140}}, {{640, 640}}},
        {"a quad's picture was made anew",
         {kA, kB},
         {{100, 100, 50, 50, 7}, kB},
         {{125, 125}},
         {{640, 640}}},
        {"a quad faded", {kA, kB}, {kA, {600, 600, 80, 80, 0, 128}}, {{640, 640}}, {{125, 125}}},
        {"a quad was clipped",
         {kA, kB},
         {{100, 100, 50, 50, 0, 255, {0, 0, 120, 1000}}, kB},
         {{125, 125}},
         {{640, 640}}},
        {"a quad was put in between",
         {kA, kB},
         {kA, {400, 400, 20, 20}, kB},
         {{410, 410}},
         {{125, 125}, {640, 640}}},
        {"a quad went away",
         {kA, {400, 400, 20, 20}, kB},
         {kA, kB},
         {{410, 410}},
         {{125, 125}, {640, 640}}},
        {"everything is new", {}, {kA, kB}, {{125, 125}, {640, 640}}, {{400, 400}}},
    };
    for (const Case& c : cases) {
        std::vector<DrawCommand> before, after;
        for (const QuadSpec& q : c.before) before.push_back(Quad(q));
        for (const QuadSpec& q : c.after) after.push_back(Quad(q));
        const DirtyRegion region = ChangedArea(before, after);
        for (SDL_Point p : c.dirty) EXPECT_TRUE(Covers(region, p)) << c.what;
        // Without these points a region that simply covered the whole screen would pass.
        for (SDL_Point p : c.clean) EXPECT_FALSE(Covers(region, p)) << c.what;
    }
}

TEST(ChangedArea, AQuadMovedFarDownTheListOnlyCostsItsOwnArea) {
    std::vector<DrawCommand> before;
    for (int i = 0; i < 40; ++i) before.push_back(Quad({float(i * 20), 900, 10, 10}));
    std::vector<DrawCommand> after = before;
    // Brought to the front: drawn last now.
    std::rotate(after.begin(), after.begin() + 1, after.end());
    const DirtyRegion region = ChangedArea(before, after);
    EXPECT_TRUE(Covers(region, {5, 905}));
    EXPECT_FALSE(Covers(region, {405, 905}));
}

TEST(DrawCommand, BoundsHoldTheQuadWithinItsClip) {
    const DrawCommand plain = Quad({10.5f, 20, 30, 40});
    EXPECT_TRUE(plain.visible());
    // The quad spans 10.5 to 40.5 across, so whole pixels have to reach from 10 to 41. Bounds may
    // be larger than that but never smaller, or a partly covered edge pixel would be left stale.
    EXPECT_LE(plain.bounds.x, 10);
    EXPECT_LE(plain.bounds.y, 20);
    EXPECT_GE(plain.bounds.x + plain.bounds.w, 41);
    EXPECT_GE(plain.bounds.y + plain.bounds.h, 60);

    const DrawCommand clipped = Quad({10, 20, 30, 40, 0, 255, {0, 0, 25, 1000}});
    EXPECT_EQ(clipped.bounds.x + clipped.bounds.w, 25);
    EXPECT_FALSE(Quad({10, 20, 30, 40, 0, 255, {500, 500, 10, 10}}).visible());
    // Neither NaN nor 1e30 fits an int, and converting such a float is undefined in C++, so these
    // quads have to be caught before their bounds become integers.
    EXPECT_FALSE(Quad({std::numeric_limits<float>::quiet_NaN(), 0, 10, 10}).visible());
    EXPECT_FALSE(Quad({1e30f, 1e30f, 10, 10}).visible());
}

TEST(DirtyRegion, MergesOnlyWhereTheUnionWastesLittle) {
    struct Case {
        std::string what;
        std::vector<SDL_Rect> added;
        std::size_t rects;
        long long maxArea;
    };
    // The two shifted squares have a union of 52 * 52 = 2704 pixels against 5000 for both, so
    // merging pays. The top and left sides of the frame would have a union of 200 * 200 = 40000
    // against 4000, so all four stay separate. Rects with a zero or negative side add nothing.
    const std::vector<Case> cases = {
        {"far apart", {{0, 0, 10, 10}, {500, 500, 10, 10}}, 2, 200},
        {"the same spot twice", {{0, 0, 50, 50}, {2, 2, 50, 50}}, 1, 52 * 52},
        {"a frame's four sides",
         {{0, 0, 200, 10}, {0, 190, 200, 10}, {0, 0, 10, 200}, {190, 0, 10, 200}},
         4,
         4 * 200 * 10},
        {"an empty rect", {{0, 0, 0, 10}, {5, 5, 10, -3}}, 0, 0},
    };
    for (const Case& c : cases) {
        DirtyRegion region;
        for (const SDL_Rect& r : c.added) region.Add(r);
        EXPECT_EQ(region.rects().size(), c.rects) << c.what;
        EXPECT_LE(region.area(), c.maxArea) << c.what;
    }
}

TEST(DirtyRegion, PastItsLimitStillCoversEveryAddedRect) {
    DirtyRegion region(4);
    std::vector<SDL_Rect> added;
    // The factors scatter the rects over the screen, so the limit of 4 forces merges that waste
    // area. Only coverage is promised then, not a small area.
    for (int i = 0; i < 20; ++i) added.push_back({(i * 137) % 900, (i * 251) % 900, 12, 12});
    for (const SDL_Rect& r : added) region.Add(r);
    EXPECT_LE(region.rects().size(), 4u);
    // The last pixel inside a rect is at x + w - 1, since the right and bottom edges are not part
    // of it.
    for (const SDL_Rect& r : added)
        for (SDL_Point p : {SDL_Point{r.x, r.y}, SDL_Point{r.x + r.w - 1, r.y + r.h - 1}})
            EXPECT_TRUE(Covers(region, p)) << p.x << "," << p.y;
}

}  // namespace
}  // namespace engine::sdl
