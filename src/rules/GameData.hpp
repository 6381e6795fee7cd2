#pragma once
// The saved match snapshot: who is on turn, each side's held throw and extra turn, and the
// cell and stacking position of every piece. Written as compact JSON in a fixed key order.
#include <optional>
#include <string>
#include <vector>

#include "rules/OrderedMap.hpp"

namespace quartet {

/// One piece: its cell, its position among the cell's children and its remaining steps.
struct PieceData {
    std::string n;
    int pI = 0;
    int p = 0;
    int o = 0;
    friend bool operator==(const PieceData&, const PieceData&) = default;
};

/// One side: whether it plays, its colour, held throw, extra turn, pieces and driver kind;
/// online, how many entries of its "DiceVals" and "PieceVals" the board has applied; whether
/// its held throw was handed over to it.
struct DiceData {
    bool iP = false;
    std::string c;
    int o = 0;
    bool hET = false;
    OrderedMap<PieceData> pM;
    std::optional<std::string> r;
    int md = 0;
    std::optional<int> dV;
    std::optional<int> pV;
    /// Whether the held throw was handed over by another side; absent in older snapshots,
    /// which tell it only by a pending next turn.
    std::optional<bool> hO;
    friend bool operator==(const DiceData&, const DiceData&) = default;
};

/// The whole snapshot.
struct GameData {
    int md = 0;
    std::optional<std::string> t;
    std::optional<std::string> nT;
    std::optional<std::string> tUC;
    OrderedMap<DiceData> dM;
    std::vector<std::string> rL;
    friend bool operator==(const GameData&, const GameData&) = default;

    /// The compact JSON text.
    std::string ToJson() const;
    /// Reads a snapshot text; none (and `error` says why) when it is not a well-formed one.
    static std::optional<GameData> FromJson(const std::string& text, std::string& error);
};

}  // namespace quartet
