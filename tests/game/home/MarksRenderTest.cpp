/*
 * Checks on rendered pixels that players can tell the four sides apart, by colour and by shape.
 * One test samples each side's home cell, simulates three colour-vision deficiencies and measures
 * the distance between the colours in CIELAB; the other looks for the dark shape mark in a cell's
 * corner with the setting on and off. Both rely on the match started by the base fixture, and Draw
 * has to run before At so that the pixels show the current state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "MatchRenderKit.hpp"
#include "engine/Graphics.hpp"
#include "engine/sdl/FrontEnd.hpp"
#include "game/board/GameController.hpp"
#include "game/board/SquareController.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/ShapeMarks.hpp"

namespace {

using engine::Color;

struct MarksRenderTest : hometest::MatchRender {
    // The darkest pixel near the cell's top-left corner, where its mark sits.
    float DarkestAtMark(const engine::Object& cell) {
        const engine::Vec2 c = cell.position();
        const float size = cell.size().x;
        float darkest = 1;
        for (float dx = -0.1f; dx <= 0.1f; dx += 0.02f)
            for (float dy = -0.1f; dy <= 0.1f; dy += 0.02f) {
                // With canvas y pointing up, a cell 100 units wide is sampled from 35 to 15 units
                // left of its centre and from 15 to 35 above it.
                const Color p = At({c.x + size * (-0.25f + dx), c.y + size * (0.25f + dy)});
                // The luminance weights are applied to the stored channel values without
                // linearising them, so the 0.12 and 0.15 limits below hold on this scale only.
                darkest = std::min(darkest, 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b);
            }
        return darkest;
    }
};

// Colour-vision deficiencies as linear-RGB matrices (Machado, Oliveira and Fernandes 2009,
// severity 1).
using Matrix = std::array<std::array<double, 3>, 3>;
struct Vision {
    const char* name;
    Matrix m;
};
const Vision kVisions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216},
       {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413},
       {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602},
       {0.004733, 0.691367, 0.303900}}}},
};

// Undoes the sRGB transfer curve, because the vision matrices and the XYZ conversion work on
// linear light.
double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The colour as seen with `vision`, in CIELAB (D65).
std::array<double, 3> SeenLab(Color c, const Matrix& m) {
    const double in[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
    double rgb[3];
    // The matrices can leave the displayable range: pure red under tritanopia gives a red of
    // 1.2555, which is cut to 1.
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    // Dividing by the D65 white point brings white to about x = y = z = 1, hence L = 100 with a
    // and b near 0.
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

}  // namespace

TEST_F(MarksRenderTest, TheFourColoursStayApartUnderTheCommonColourVisionDeficiencies) {
    front->Draw();
    const char* colours[] = {"red", "green", "yellow", "blue"};
    std::array<Color, 4> seen;
    // The centre of the cell is sampled because the mark sits towards the top-left corner and
    // would spoil the colour.
    for (int i = 0; i < 4; ++i) seen[std::size_t(i)] = At(HomeCell(colours[i]).position());
    // A difference of about 2 is just noticeable side by side; pieces across a board need more.
    constexpr double kApart = 12;
    // Starting b at a + 1 takes each pair once: 6 pairs under 4 kinds of vision, 24 comparisons.
    for (const Vision& vision : kVisions)
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b) {
                const auto la = SeenLab(seen[std::size_t(a)], vision.m);
                const auto lb = SeenLab(seen[std::size_t(b)], vision.m);
                const double distance =
                    std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
                EXPECT_GE(distance, kApart)
                    << colours[a] << " and " << colours[b] << " under " << vision.name;
            }
}

TEST_F(MarksRenderTest, EachColourCarriesItsOwnShapeMarkUntilTheSettingTurnsThemOff) {
    const char* colours[] = {"red", "green", "yellow", "blue"};
    std::set<std::string> marks;
    for (const char* colour : colours) marks.insert(quartet::ShapeMarks::MarkOf(colour));
    // The set drops duplicates, so two colours sharing a mark would leave fewer than four entries.
    EXPECT_EQ(marks.size(), 4u) << "one shape per colour";
    front->Draw();
    for (const char* colour : colours)
        EXPECT_LT(DarkestAtMark(HomeCell(colour)), 0.12f) << colour << ": the mark is drawn";
    // A stored 1 means the marks are off; the frame and the new drawing that follow bring the
    // change into the pixels.
    home.rt.settings().SetInt(quartet::ShapeMarks::KEY, 1);
    home.rt.Frame();
    front->Draw();
    for (const char* colour : colours)
        EXPECT_GT(DarkestAtMark(HomeCell(colour)), 0.15f) << colour << ": no mark when off";
}
