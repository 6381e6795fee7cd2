#pragma once
// The rules as operations on a position: who may throw, what a throw may move, the walk with
// its captures and traps, passing the turn, a throw no piece can use (lost or handed over to
// the side that holds the thrower's pieces), and sides joining or leaving. Each operation
// applies itself and says what happened.
#include <optional>
#include <vector>

#include "rules/Board.hpp"
#include "rules/Events.hpp"
#include "rules/Position.hpp"

namespace quartet::rules {

// Throws.
/// Whether `side` may throw now: it is on turn, in the match and holds no throw.
bool MayThrow(const Position& p, Color side);
/// Whether every piece of `side` stands on a yard cell.
bool AllInYard(const Position& p, const Board& b, Color side);
/// A drawn throw, and whether it was a plain 1-to-6 draw (only those tell whether a die is
/// fair).
struct Drawn {
    int value = 0;
    bool fair = true;
};
/// Draws the throw of `side` from `range` (a uniform integer in [lo, hi)): after three tries
/// with every piece in the yard, a help throw of 5 or 6; with `firstSix`, a side's first throw
/// is a six. Counts the help throw in the side's tries.
template <class Range>
Drawn DrawThrow(Position& p, const Board& b, Color side, Range&& range, bool firstSix);
/// `side` accepts the throw `value` (drawn, forced or replayed); empty when it may not throw.
Events AcceptThrow(Position& p, Color side, int value);

// Moves.
/// Whether a piece in prison.
bool IsCaught(const Position& p, const Board& b, int piece);
/// Whether `piece` may move with its side's held throw.
bool MayMove(const Position& p, const Board& b, int piece);
/// Whether a piece of `color` on `cell` may move with `value`: a trapped or caught one only
/// with a six, and only as far as the cell admits.
bool MayMoveFrom(const Board& b, Rule rule, int cell, Color color, int value, bool trapped);
/// The pieces of `side` that may move with its held throw, in order.
std::vector<int> MovablePieces(const Position& p, const Board& b, Color side);
/// The steps the held throw is worth for `piece` (a trapped or caught piece: 1 for a six).
int StepsFor(const Position& p, const Board& b, int piece);
/// Plays the held throw of the piece's side with `piece`: the walk, its captures and traps,
/// the pass of the turn and a finish. Empty when the piece may not move.
Events Play(Position& p, const Board& b, int piece);
/// Finishes the side whose four pieces stand on `cell`, the end of its path, unless it has
/// finished already: it is ranked, the turn moves on, and the match ends with one side left.
void CheckFinished(Position& p, const Board& b, int cell, Events& events);
/// The held throw of `side` that no piece can use: handed over to the one side that holds
/// all of its captured pieces, if that side is still in the match and the throw was not
/// handed over itself; otherwise lost. Empty when some piece can use it.
Events SettleUnusable(Position& p, const Board& b, Color side);
/// Re-evaluates the traps of `cell` after its stack changed: on a star cell, every piece
/// below the top run of one colour is trapped; `walking` (a piece passing over) traps nothing.
void Retrap(Position& p, const Board& b, int cell, Events& events, int walking = -1);
/// The one side whose prisons hold every captured piece of `side`, if exactly one does.
std::optional<Color> Imprisoner(const Position& p, const Board& b, Color side);

// Turns.
/// The next side in the match after `from`, in turn order; none when no other is left.
std::optional<Color> NextSide(const Position& p, std::optional<Color> from);
/// Passes the turn at the end of a play of `side` (kept for an extra turn).
void PassTurn(Position& p, Color side, Events& events);
/// Gives `side` another throw.
void AddExtraTurn(Position& p, Color side, Events& events);

// Sides joining and leaving between throws.
/// `side` joins (`join`) or leaves the match: its pieces go back to their yards, it holds
/// nothing, and if it was on turn the turn passes on as at the end of a play. False (nothing
/// changed) for a side that has finished, or one that already is where it is asked to be.
bool SetPlaying(Position& p, const Board& b, Color side, bool join, Events& events);

/// What a tap on a cell asks for.
struct TapAnswer {
    std::optional<int> move;    // the piece to move
    std::optional<int> choose;  // with `move` the top piece: the trapped piece of its colour
};
/// A tap on `cell` by the side on turn: the top piece if it may move, else the lowest piece of
/// the side on turn that may; on a star cell whose top piece's colour is trapped below it, a
/// choice between the two.
TapAnswer TapCell(const Position& p, const Board& b, int cell);

template <class Range>
Drawn DrawThrow(Position& p, const Board& b, Color side, Range&& range, bool firstSix) {
    SideState& s = p.Side(side);
    Drawn drawn{range(1, 7), true};
    if (s.tries >= 3 && AllInYard(p, b, side)) {
        drawn = {range(5, 7), false};
        s.tries = drawn.value == 6 ? 0 : 1;
    }
    if (firstSix && s.tries == 0) {
        drawn = {6, false};
        s.tries = 1;
    }
    return drawn;
}

}  // namespace quartet::rules
