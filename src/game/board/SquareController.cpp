/*
 * Sets up a board cell, lays out the pieces standing on it and keeps its key marker in step with
 * its neighbours. Pieces are the children whose tag is a colour; childCount caches their number,
 * counted once in Awake and changed afterwards by IncreaseChildCount and ReduceChildCount. The
 * layout and the marker both read that cache, so it has to be right before PositionChildren or
 * SetKeyState runs. SpawnChild moves a piece between cells and brings both counts up to date.
 */
#include "game/board/SquareController.hpp"

#include <vector>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/board/CounterRotator.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/KeyPress.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/Rotator.hpp"
#include "game/board/SoundController.hpp"

namespace quartet {
namespace {

using engine::Vec2;

struct Slot {
    float scale;
    Vec2 position;
};

// Layout of the pieces on one cell, by the number of pieces (rows) and rank (columns).
const std::vector<std::vector<Slot>> kLayout = {
    {},
    {{1.0f, {7, 0}}},
    {{0.8f, {-11, 13}}, {0.8f, {20, -17}}},
    {{0.6f, {-7, 17}}, {0.6f, {-7, -17}}, {0.8f, {24, 3}}},
    {{0.6f, {-15, -17}}, {0.6f, {-15, 17}}, {0.6f, {22, -17}}, {0.6f, {22, 17}}},
    {{0.6f, {-15, -17}}, {0.6f, {-15, 17}}, {0.6f, {22, -17}}, {0.6f, {22, 17}}, {1.0f, {7, 0}}},
    {{0.6f, {-17, 17}},
     {0.6f, {-17, -17}},
     {0.6f, {5, -17}},
     {0.6f, {5, 17}},
     {0.6f, {27, -17}},
     {0.6f, {27, 17}}},
};

// Six or more pieces share the last row, so a seventh finds no slot and falls back to RowScale.
// The count must not be negative: the cast would turn it into a huge index.
const std::vector<Slot>& LayoutRow(int pieces) {
    return kLayout[std::size_t(std::min(pieces, 6))];
}

float RowScale(int pieces) {
    return pieces == 2 ? 0.8f : 0.6f;
}

}  // namespace

// Reads the digits between the first '(' and the next ')': "Cell (37)" gives 37, while "Cell",
// "Cell ()" and "Cell (-1)" give -1.
int SquareController::ParseIndex(const std::string& name) {
    const auto open = name.find('(');
    const auto close = open == std::string::npos ? open : name.find(')', open);
    if (close == std::string::npos) return -1;
    const std::string digits = name.substr(open + 1, close - open - 1);
    // Six digits at most, so std::stoi cannot meet a number too large for an int and throw.
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

void SquareController::Awake() {
    engine::Object& self = object();
    if (engine::Object* board = runtime().Find("GameComponents"))
        if (auto* rotator = board->GetComponent<Rotator>())
            self.AddComponent<CounterRotator>().rotator = rotator;
    myIndex = ParseIndex(self.name());
    if (myIndex < 0) engine::LogError("board cell without an index in its name: " + self.name());
    if (engine::Object* canvas = runtime().Find("Canvas")) {
        soundController = canvas->GetComponent<SoundController>();
        gc = canvas->GetComponent<GameController>();
    }
    if (auto* button = self.GetComponent<engine::Button>())
        button->Bind(*this, &SquareController::OnClick);
    // Prison cells, yard cells and cells without a main direction get no marker; their keyPressed
    // stays empty and SetKeyState returns at once.
    if (!IsPrison() && mainDirection != -1 && !entry && gc && gc->keyPressed) {
        engine::Object& marker = engine::Instantiate(gc->keyPressed->object(), &self);
        marker.SetLocalScale({1, 1, 0});
        marker.SetLocalPosition({0, 0, 0});
        // First among the children, so the pieces are drawn over the marker.
        marker.SetAsFirstSibling();
        marker.SetActive(false);
        keyPressed = marker.GetComponent<KeyPress>();
    }
    childCount = GetTransformChildCount();
    PositionChildren();
}

bool SquareController::IsPrison() const {
    return object().name().find("Prison") != std::string::npos;
}

// Relies on child N of the parent being the cell with index N. Gives null for an index outside the
// parent's children.
SquareController* SquareController::GridCell(int index) const {
    engine::Object* grid = object().parent();
    if (!grid || index < 0 || std::size_t(index) >= grid->childCount()) return nullptr;
    return grid->GetChild(std::size_t(index)).GetComponent<SquareController>();
}

int SquareController::GetTransformChildCount() const {
    int count = 0;
    for (const auto& child : object().children())
        if (GameSetting::IsColor(child->tag())) ++count;
    return count;
}

int SquareController::GetMyIndex(const engine::Object& child) const {
    const auto& children = object().children();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == &child) return int(i);
    return int(children.size());
}

std::vector<PieceController*> SquareController::Pieces() const {
    std::vector<PieceController*> pieces;
    for (const auto& child : object().children())
        if (GameSetting::IsColor(child->tag()))
            if (auto* piece = child->GetComponent<PieceController>()) pieces.push_back(piece);
    return pieces;
}

// childCount picks the row and `index` the slot: with two pieces, index 1 gives scale 0.8 at (20,
// -17). An index past the row gets the row's scale at the centre.
SquareController::Placement SquareController::GetScaleAndPosition(int index) const {
    if (childCount <= 0) return {{0, 0}, {0, 0}};
    if (entry) return {{1, 1}, {4, 0}};
    if (index == -1) index = int(object().childCount());
    const auto& row = LayoutRow(childCount);
    if (index >= 0 && std::size_t(index) < row.size()) {
        const Slot& slot = row[std::size_t(index)];
        return {{slot.scale, slot.scale}, slot.position};
    }
    const float scale = RowScale(childCount);
    return {{scale, scale}, {0, 0}};
}

// Gives each piece the slot of its rank among the pieces, so other children use up no slot. With
// five pieces the first four take the corners at 0.6 and the fifth stands over them at full size.
void SquareController::PositionChildren() {
    int rank = 0;
    const auto& row = LayoutRow(childCount);
    for (const auto& child : object().children()) {
        if (!GameSetting::IsColor(child->tag())) continue;
        if (entry) {
            child->SetLocalScale({1, 1, 0});
            child->SetLocalPosition({7, 0, 0});
        } else if (std::size_t(rank) < row.size()) {
            const Slot& slot = row[std::size_t(rank)];
            child->SetLocalScale({slot.scale, slot.scale, 0});
            child->SetLocalPosition({slot.position.x, slot.position.y, 0});
        } else {
            // A piece beyond the row's slots is only scaled; its position stays as it was.
            const float scale = RowScale(childCount);
            child->SetLocalScale({scale, scale, 0});
        }
        ++rank;
    }
}

void SquareController::IncreaseChildCount() {
    if (++childCount == 1) WantFixedUpdate(true);  // the first piece wakes a sleeping cell
}

void SquareController::SpawnChild(engine::Object& child) {
    // Read before SetParent, which replaces the parent this looks at.
    auto* old = child.parent() ? child.parent()->GetComponent<SquareController>() : nullptr;
    child.SetParent(&object(), true);
    if (!old) {
        IncreaseChildCount();
        SetKeyState();
        return;
    }
    // The count drops first, so the old cell is laid out for the pieces left: from three to two,
    // they go from the three-slot row to the two-slot one. This cell's own pieces are not laid out
    // here.
    old->ReduceChildCount();
    old->PositionChildren();
    old->SetKeyState();
    IncreaseChildCount();
    SetKeyState();
}

void SquareController::SetKeyState() {
    if (!keyPressed) return;
    if (childCount <= 0) {
        keyPressed->SetPressed(true, true);
        return;
    }
    bool up = false;
    if (myIndex >= 16)
        if (SquareController* above = GridCell(myIndex - 15)) up = above->childCount > 0;
    // The first column has nothing beside it and counts as occupied. For index 45, 45 % 15 is 0;
    // without this test it would look at 44, the last cell of the row above.
    bool left = myIndex % 15 == 0;
    if (!left)
        if (SquareController* beside = GridCell(myIndex - 1)) left = beside->childCount > 0;
    keyPressed->SetPressed(up, left);
}

}  // namespace quartet
