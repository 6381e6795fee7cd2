#pragma once
// The pieces of the "GameScene" builder: templates, the board, the sides and the windows.
#include <map>
#include <string>

#include "engine/Object.hpp"
#include "rules/BoardData.hpp"

namespace quartet {

class DiceController;
class GameController;
class KeyPress;
class PieceController;
class Rotator;
class SoundController;
class SquareController;

struct SceneTemplates {
    engine::Object* goldMedal = nullptr;
    engine::Object* silverMedal = nullptr;
    engine::Object* bronzeMedal = nullptr;
    engine::Object* noMedal = nullptr;
    engine::Object* rankTab = nullptr;
    engine::Object* signalCircle = nullptr;
    engine::Object* stamp = nullptr;
    engine::Object* addRow = nullptr;
    KeyPress* keyPressed = nullptr;
};

struct BoardObjects {
    engine::Object* grid = nullptr;
    std::map<int, SquareController*> cells;          // by index, yard and prison cells included
    std::map<std::string, PieceController*> pieces;  // by colour + "/" + name
};

struct SideObjects {
    DiceController* dice = nullptr;
    engine::Object* dancingPlace = nullptr;
};

struct WindowObjects {
    engine::Object* addPlayer = nullptr;
    engine::Object* settings = nullptr;
};

/// The inactive templates the match copies from.
/// The colour the board gives a side's cells and pieces.
engine::Color BoardTint(const std::string& color);

SceneTemplates MakeTemplates(engine::Object& parent);
/// The grid container "grid" with every cell, and the pieces on their yard cells.
BoardObjects BuildBoard(engine::Object& parent, const BoardData& board);
/// One side's panel (die, face, profile) and dancing place, in its corner of the screen.
SideObjects BuildSide(engine::Object& parent, const std::string& color, int seat, Rotator& rotator);
/// The popup layer with the add-side and settings windows.
WindowObjects BuildWindows(engine::Object& popup, const SceneTemplates& made);
/// The ranking window; returns its list.
engine::Object& BuildRankingWindow(engine::Object& parent);
/// The fourteen sound sources, in id order.
engine::Object& BuildSounds(engine::Object& parent);
/// Sets the references between sides, pieces, prisons and the controller.
void WireSides(SideObjects (&sides)[4], BoardObjects& board, const BoardData& data,
               GameController& gc, SoundController& sound, const WindowObjects& windows);

}  // namespace quartet
