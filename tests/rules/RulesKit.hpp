#pragma once
// Small positions on the shipped board, written as where each piece stands, and short
// readings of what the rules did with them.
#include <functional>
#include <string>
#include <vector>

#include "rules/Board.hpp"
#include "rules/BoardData.hpp"
#include "rules/Events.hpp"
#include "rules/Position.hpp"

namespace rulestest {

using namespace quartet::rules;

/// The shipped board, read once.
const Board& Classic();
/// The shipped board with its authored data changed by `edit`.
Board ClassicWith(const std::function<void(quartet::BoardData&)>& edit);

inline constexpr Color R = Color::Red, G = Color::Green, Y = Color::Yellow, B = Color::Blue;

/// Piece `n` (1 to 4) of `c`.
constexpr int P(Color c, int n) {
    return Index(c) * kPiecesPerSide + n - 1;
}
/// The k-th cell of the way of `c`'s pieces from the entry (0) to the final cell; negative k
/// count back from the final cell (-1).
int Way(Color c, int k);
int FinalOf(Color c);
/// The prison of `owner` for pieces of `held`.
int Prison(Color owner, Color held);

/// A piece and the cell it is put on.
struct Spot {
    int piece;
    int cell;
};

/// A new match of `players` with the given pieces moved, each onto the top of its cell in
/// the order listed (the rest wait in their yards), traps evaluated, and `turn` on turn.
Position At(const std::vector<Spot>& spots, Color turn = R,
            const std::vector<Color>& players = {R, G, Y, B}, Rule rule = Rule::Classic);

/// The kinds of `events`, as in "Step Step Pass".
std::string Kinds(const Events& events);
/// The pieces on `cell`, bottom first, by name, as in "red 1, green 2".
std::string StackNames(const Position& p, int cell);
/// The one event of `kind`, or an empty one of kind Over when there is none or several.
Event Only(const Events& events, EventKind kind);
/// `side` throws `value` and plays it with `piece`: the events of both.
Events ThrowAndPlay(Position& p, Color side, int value, int piece);

/// What breaks a position's basic shape: every piece on a cell, stacks numbered without gaps,
/// the turn with a side in the match (none once the match is over), held throws only by the
/// side on turn. Empty when it is sound.
std::string Unsound(const Position& p, const Board& b);

}  // namespace rulestest
