/*
 * Builds a fixed tree of Image and Text objects under one canvas, so that each run draws the same
 * load. BuildSyntheticMatch lays out the bars, panels and pawns, and BuildBoard fills in the cells
 * and yards. Both create their nodes through Add and Label, which raise the shared count; it is
 * reset at the start, so one build must finish before another begins. The canvas comes straight
 * from the runtime and is not counted, which makes the total 224.
 */
#include "SyntheticMatch.hpp"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Graphics.hpp"
#include "engine/Widgets.hpp"

namespace bench {
namespace {

using engine::Color;
using engine::Image;
using engine::Object;
using engine::Text;
using engine::Vec2;

constexpr float kCell = 64;
// Indexed by side. The order must match CellSide's results, yards, and the panels and names in
// BuildSyntheticMatch, or a side's parts would differ in colour.
const std::array<Color, 4> kSides = {{{0.93f, 0.36f, 0.38f, 1},
                                      {0.33f, 0.76f, 0.50f, 1},
                                      {0.98f, 0.78f, 0.30f, 1},
                                      {0.36f, 0.56f, 0.96f, 1}}};
const Color kWhite{1, 1, 1, 1};

int count = 0;

Object& Add(Object& parent, const std::string& name, const std::string& sprite, Color color,
            Vec2 at, Vec2 size) {
    Object& o = parent.CreateChild(name);
    o.SetLocalPosition({at.x, at.y, 0});
    o.SetSize(size);
    o.AddComponent<Image>(sprite, color);
    ++count;
    return o;
}

Object& Label(Object& parent, const std::string& text, float size, Vec2 at, Vec2 rect,
              bool bold = false) {
    Object& o = parent.CreateChild("text");
    o.SetLocalPosition({at.x, at.y, 0});
    o.SetSize(rect);
    auto& t = o.AddComponent<Text>(text, size);
    t.bold = bold;
    ++count;
    return o;
}

// Cell (7, 7) is the origin and rows count against y: column 0, row 0 lands at (-448, 448).
Vec2 GridToBoard(int col, int row) {
    return {(float(col) - 7) * kCell, (7 - float(row)) * kCell};
}

// Which side colours a cell of the cross (home columns and entry cells), or -1.
int CellSide(int col, int row) {
    // The first four tests take a five-cell lane on the middle row or column, the last four the
    // single cell beside each lane's outer end. The centre matches none.
    if (row == 7 && col >= 1 && col <= 5) return 0;
    if (col == 7 && row >= 1 && row <= 5) return 1;
    if (row == 7 && col >= 9 && col <= 13) return 2;
    if (col == 7 && row >= 9 && row <= 13) return 3;
    if (row == 6 && col == 1) return 0;
    if (col == 8 && row == 1) return 1;
    if (row == 8 && col == 13) return 2;
    if (col == 6 && row == 13) return 3;
    return -1;
}

bool IsStar(int col, int row) {
    // The four cells are quarter turns of each other about the centre. CellSide gives -1 for them,
    // so stars are white.
    return (row == 8 && col == 2) || (col == 6 && row == 2) || (row == 6 && col == 12) ||
           (col == 8 && row == 12);
}

void BuildBoard(Object& board) {
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 15; ++col) {
            // True when exactly one coordinate lies in 6 to 8, which leaves out the 3 x 3 centre
            // and the four 6 x 6 corners: 72 cells remain.
            const bool arm = (row >= 6 && row <= 8) != (col >= 6 && col <= 8);
            if (!arm) continue;
            const int side = CellSide(col, row);
            Object& cell = Add(board, "cell", IsStar(col, row) ? "star" : "cell",
                               side < 0 ? kWhite : kSides[std::size_t(side)], GridToBoard(col, row),
                               {kCell, kCell});
            Object& marker =
                Add(cell, "keyPressed", "keypress-upleft", kWhite, {0, 0}, {kCell, kCell});
            // Inactive markers stay in the tree and in the total. Row 7, column 3 sums to 10, so
            // that one is active.
            marker.SetActive((row + col) % 5 == 0);
        }
    Add(board, "final", "final", kWhite, {0, 0}, {kCell * 3, kCell * 3});
    const std::array<Vec2, 4> yards = {
        {{-4.5f, -4.5f}, {-4.5f, 4.5f}, {4.5f, 4.5f}, {4.5f, -4.5f}}};
    // A yard's centre is 4.5 cells, or 288 units, from the middle on both axes, the centre of a
    // six-cell corner.
    for (std::size_t s = 0; s < 4; ++s) {
        Object& yard =
            Add(board, "yard", "panel", kSides[s], yards[s] * kCell, {kCell * 6, kCell * 6});
        for (int i = 0; i < 4; ++i) {
            const Vec2 at{(float(i % 2) - 0.5f) * kCell * 2.1f,
                          (float(i / 2) - 0.5f) * kCell * 2.1f};
            Add(yard, "yardCell", "yard", kWhite, at, {kCell * 1.5f, kCell * 1.5f});
        }
        for (int p = 0; p < 3; ++p)
            Add(board, "prison", "prison", kSides[s],
                yards[s] * kCell * 0.62f + Vec2{float(p - 1) * kCell * 0.9f, 0},
                {kCell * 0.8f, kCell * 0.8f});
    }
}

}  // namespace

int BuildSyntheticMatch(engine::Runtime& runtime) {
    count = 0;
    Object& canvas = runtime.CreateObject("Canvas");
    canvas.SetSize({1080, 1920});
    Add(canvas, "background", "", {0.906f, 0.925f, 0.953f, 1}, {0, 0}, {1080, 1920});
    Object& top = Add(canvas, "topBar", "panel", kWhite, {0, 860}, {1040, 150});
    Add(top, "home", "button-round", kWhite, {-440, 0}, {110, 110});
    Add(top, "homeIcon", "icon-home", kWhite, {-440, 0}, {60, 60});
    Add(top, "settings", "button-round", kWhite, {440, 0}, {110, 110});
    Add(top, "settingsIcon", "icon-settings", kWhite, {440, 0}, {60, 60});
    Add(top, "coin", "coin", kWhite, {-200, 0}, {70, 70});
    Label(top, "1250", 44, {-90, 0}, {140, 60}, true);
    Label(top, "Quartet", 52, {120, 0}, {300, 80}, true);
    Object& components = Add(canvas, "GameComponents", "board", kWhite, {0, 40}, {1010, 1010});
    BuildBoard(components);
    // Four sides: a panel with avatar, name and die.
    const std::array<Vec2, 4> panels = {{{-270, -600}, {-270, 650}, {270, 650}, {270, -600}}};
    const std::array<const char*, 4> names = {"Red", "Green", "Yellow", "Blue"};
    for (std::size_t s = 0; s < 4; ++s) {
        Object& panel = Add(canvas, names[s], "card", kWhite, panels[s], {500, 190});
        // The panel carries the same tag as its side's pawns, so a search by tag must also check
        // the name, as the frame bench does with "piece".
        panel.SetTag(names[s]);
        Add(panel, "Picture", s == 0 ? "avatar-person" : "avatar-computer", kWhite, {-170, 0},
            {130, 130});
        Label(panel, names[s], 40, {-10, 30}, {200, 60}, true);
        Label(panel, s == 0 ? "Your turn" : "Computer", 30, {-10, -30}, {200, 50});
        Add(panel, "dice", "dice-" + std::to_string(s + 2), kWhite, {170, 0}, {120, 120});
    }
    // Sixteen pawns on the board.
    for (std::size_t s = 0; s < 4; ++s)
        for (int p = 0; p < 4; ++p) {
            // Column 1 + 3s + p runs from 1 to 13, so the remainder never changes it, and p = 3
            // returns to row 6. Side 1's pawn 2 stands at column 6, row 8.
            Object& pawn = Add(components, "piece", "pawn", kSides[s],
                               GridToBoard(int(1 + s * 3 + std::size_t(p)) % 15, 6 + p % 3),
                               {kCell * 1.1f, kCell * 1.1f});
            pawn.SetTag(names[s]);
        }
    Label(canvas, "Tap your die to throw", 36, {0, -820}, {900, 60});
    return count;
}

}  // namespace bench
