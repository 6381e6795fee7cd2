#pragma once
// The saved match snapshot: who is on turn, each side's held throw and extra turn, and the
// cell and stacking position of every piece. Written as compact JSON in a fixed key order,
// under the saved format's short keys ("md", "t", "dM", "pI", ...): saved matches and rooms
// of every version read the same.
#include <optional>
#include <string>
#include <vector>

#include "rules/OrderedMap.hpp"

namespace quartet {

/// One piece: its cell, its position among the cell's children and its remaining steps.
struct PieceData {
    std::string name;
    int cellIndex = 0;
    int stackPlace = 0;
    int stepsLeft = 0;
    friend bool operator==(const PieceData&, const PieceData&) = default;
};

/// One side: whether it plays, its colour, held throw, extra turn, pieces and driver kind;
/// online, how many entries of its "DiceVals" and "PieceVals" the board has applied; whether
/// its held throw was handed over to it.
struct DiceData {
    bool isPlaying = false;
    std::string color;
    int heldThrow = 0;
    bool extraTurn = false;
    OrderedMap<PieceData> pieces;
    std::optional<std::string> reserved;
    int driver = 0;
    std::optional<int> appliedThrows;
    std::optional<int> appliedMoves;
    /// Whether the held throw was handed over by another side; absent in older snapshots,
    /// which tell it only by a pending next turn.
    std::optional<bool> handedOver;
    friend bool operator==(const DiceData&, const DiceData&) = default;
};

/// The whole snapshot.
struct GameData {
    int mode = 0;
    std::optional<std::string> turn;
    std::optional<std::string> nextTurn;
    std::optional<std::string> thisUserColor;
    OrderedMap<DiceData> sides;
    std::vector<std::string> ranking;
    friend bool operator==(const GameData&, const GameData&) = default;

    /// The compact JSON text.
    std::string ToJson() const;
    /// Reads a snapshot text; none (and `error` says why) when it is not a well-formed one.
    static std::optional<GameData> FromJson(const std::string& text, std::string& error);
};

}  // namespace quartet
