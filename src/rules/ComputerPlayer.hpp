#pragma once
// The computer player: which piece a side moves with its held throw, read from the position
// as it stands (no look-ahead, no memory). It also picks for a person when the choice cannot
// matter.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/Board.hpp"
#include "rules/Position.hpp"

namespace quartet::rules {

/// Receives the computer's reasoning line by line, for the log; may be empty.
using ChoiceTrace = std::function<void(std::string_view)>;

/// The piece moved without a person's choice: the only movable one; for the computer
/// (`computerChooses`) the one its rules pick; for a person, the first when all movable
/// pieces are alike (all in the yard, or all on one cell). None when a person must choose.
std::optional<int> AutoPiece(const Position& p, const Board& b, Color side, bool computerChooses,
                             const ChoiceTrace& trace = {});
/// The computer's pick among `movable` (pieces of `side`): a capture, then leaving the yard,
/// then freeing a prisoner, then finishing, then the best score.
std::optional<int> RuledPiece(const Position& p, const Board& b, Color side,
                              const std::vector<int>& movable, const ChoiceTrace& trace = {});

/// The first of `movable` whose walk ends on a lone opponent off the stars; none, too, once a
/// piece on a cell of its own colour comes up.
std::optional<int> GetCatchingPiece(const Position& p, const Board& b, Color side,
                                    const std::vector<int>& movable);
/// Whether a piece of another colour stands within `howFar` cells behind `piece` on its path.
bool IsPieceFollowed(const Position& p, const Board& b, int piece, int howFar);

}  // namespace quartet::rules
