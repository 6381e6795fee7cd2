#pragma once
// A position as the saved match snapshot writes it, and back. The snapshot also carries what
// only the device knows (the mode, this user's colour, who drives each side, how much of an
// online record was applied): that travels beside the position.
#include <array>
#include <optional>
#include <string>

#include "rules/Board.hpp"
#include "rules/GameData.hpp"
#include "rules/Position.hpp"

namespace quartet::rules {

/// The device's part of a snapshot.
struct Seats {
    int mode = 0;
    std::optional<std::string> userColor;
    bool online = false;
    std::array<int, kSides> drivers{};  // driver kind of each side (offline only)
    std::array<std::optional<int>, kSides> appliedThrows;  // online only
    std::array<std::optional<int>, kSides> appliedMoves;
};

/// The snapshot of `p`. Sides that do not play are left out, and offline so are finished
/// ones (online a finished side stays until it leaves the board).
GameData ToSnapshot(const Position& p, const Board& b, const Seats& seats);
/// The position a snapshot saved, played by `rule`; none (and `error` says why) when it does not
/// describe a position on this board that can go on.
std::optional<Position> FromSnapshot(const GameData& data, const Board& b, Rule rule,
                                     std::string& error);

}  // namespace quartet::rules
