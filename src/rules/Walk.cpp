// One move: the walk step by step or the leap out of a yard or prison, the captures where it
// ends, traps on star cells, and the finish of a side.
#include "rules/Rules.hpp"

namespace quartet::rules {
namespace {

Color ColorOf(int piece) {
    return SideOf(piece);
}

// `piece` changes cell. Leaving a star cell evaluates the traps of both cells; on the cell
// reached nothing is trapped while a walker stands on top of it.
void MoveOnto(Position& p, const Board& b, int piece, int cell, bool walking, Events& events) {
    const int from = p.CellOf(piece);
    p.PutOnTop(piece, cell);
    if (!b.Cell(from).star) return;
    Retrap(p, b, from, events);
    Retrap(p, b, cell, events, walking ? piece : -1);
}

void Finish(Position& p, Color side, Events& events) {
    if (p.IsRanked(side)) return;
    p.ranking.push_back(side);
    p.Side(side).playing = false;
    p.Side(side).extraTurn = false;
    events.push_back(Event{.kind = EventKind::Finish, .side = side,
                           .value = std::int8_t(p.ranking.size())});
    if (p.SidesLeft() <= 1) {
        p.turn = std::nullopt;
        for (Color c : kColors)
            if (p.InMatch(c)) p.ranking.push_back(c);
        events.push_back(Event{.kind = EventKind::Over, .side = side});
        return;
    }
    if (p.turn == side) PassTurn(p, side, events);
}

// Where a walk ends on an ordinary cell, every piece of another colour there is captured.
void Capture(Position& p, const Board& b, int cell, int mover, Events& events) {
    const BoardCell& c = b.Cell(cell);
    if (c.star || c.prison) return;
    const Color side = ColorOf(mover);
    std::vector<int> stack = p.Stack(cell);
    stack.pop_back();  // the mover, on top
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const int victim = *it;
        if (ColorOf(victim) == side) continue;
        const int prison = b.PrisonOf(side, ColorOf(victim));
        if (prison < 0) continue;
        events.push_back(Event{.kind = EventKind::Capture, .side = ColorOf(victim),
                               .piece = std::int8_t(victim), .other = std::int8_t(mover),
                               .from = std::int16_t(cell), .to = std::int16_t(prison)});
        AddExtraTurn(p, side, events);
        p.PutOnTop(victim, prison);
        p.SetTrapped(victim, false);
    }
}

// The steps are paid: a walk that has none left passes the turn, unless it reached the final
// cell, where the side throws again.
void EndOfWalk(Position& p, const Board& b, int piece, Events& events) {
    const int cell = p.CellOf(piece);
    if (b.Cell(cell).final)
        events.push_back(Event{.kind = EventKind::Arrive, .side = ColorOf(piece),
                               .piece = std::int8_t(piece), .to = std::int16_t(cell)});
    else
        PassTurn(p, ColorOf(piece), events);
}

void Leap(Position& p, const Board& b, int piece, int from, int to, Events& events) {
    const Color color = ColorOf(piece);
    MoveOnto(p, b, piece, to, false, events);
    events.push_back(Event{.kind = EventKind::Leap, .side = color, .piece = std::int8_t(piece),
                           .from = std::int16_t(from), .to = std::int16_t(to)});
    // A leap ends the walk whatever it costs; board data makes the cost the whole throw.
    EndOfWalk(p, b, piece, events);
    if (b.Cell(from).entry >= 0) Retrap(p, b, to, events);
}

}  // namespace

void CheckFinished(Position& p, const Board& b, int cell, Events& events) {
    if (!b.Cell(cell).endOfPath || p.CountOn(cell) != kPiecesPerSide) return;
    Finish(p, ColorOf(p.Stack(cell).front()), events);
}

bool IsCaught(const Position& p, const Board& b, int piece) {
    return b.Cell(p.CellOf(piece)).prison;
}

bool MayMoveFrom(const Board& b, Rule rule, int cell, Color color, int value, bool trapped) {
    if (value < 6 && (trapped || b.Cell(cell).prison)) return false;
    return b.CanMove(cell, value, color, rule);
}

bool MayMove(const Position& p, const Board& b, int piece) {
    return MayMoveFrom(b, p.rule, p.CellOf(piece), ColorOf(piece), p.Side(ColorOf(piece)).held,
                       p.IsTrapped(piece));
}

std::vector<int> MovablePieces(const Position& p, const Board& b, Color side) {
    std::vector<int> movable;
    for (int k = 0; k < kPiecesPerSide; ++k)
        if (const int piece = Index(side) * kPiecesPerSide + k; MayMove(p, b, piece))
            movable.push_back(piece);
    return movable;
}

int StepsFor(const Position& p, const Board& b, int piece) {
    const int value = p.Side(ColorOf(piece)).held;
    if (IsCaught(p, b, piece) || p.IsTrapped(piece)) return value == 6 ? 1 : 0;
    return value;
}

void Retrap(Position& p, const Board& b, int cell, Events& events, int walking) {
    const std::vector<int> stack = p.Stack(cell);
    for (int piece : stack) p.SetTrapped(piece, false);
    if (!b.Cell(cell).trapping || stack.empty() || stack.back() == walking) return;
    const Color top = ColorOf(stack.back());
    bool trapping = false;
    for (auto it = stack.rbegin() + 1; it != stack.rend(); ++it) {
        if (!trapping && ColorOf(*it) == top) continue;
        trapping = true;
        p.SetTrapped(*it, true);
        events.push_back(Event{.kind = EventKind::Trap, .side = ColorOf(*it),
                               .piece = std::int8_t(*it), .from = std::int16_t(cell)});
    }
}

Events Play(Position& p, const Board& b, int piece) {
    if (piece < 0 || piece >= kPieces || !MayMove(p, b, piece)) return {};
    const Color color = ColorOf(piece);
    SideState& side = p.Side(color);
    int steps = side.held;
    if (steps == 6 && p.IsTrapped(piece)) steps = 1;
    side.held = 0;
    side.handedOver = false;
    Events events;
    for (;;) {
        const int from = p.CellOf(piece);
        const BoardCell& here = b.Cell(from);
        if (!b.CanMove(from, steps, color, p.rule)) {
            // The board does not admit the steps left here: the walk ends unpaid, and the
            // turn passes rather than waiting for a walk that cannot go on.
            EndOfWalk(p, b, piece, events);
            break;
        }
        const int leapTo = here.entry >= 0 ? here.entry : here.prison ? b.Yard(piece) : -1;
        if (leapTo >= 0) {
            Leap(p, b, piece, from, leapTo, events);
            break;
        }
        const int to = b.Next(from, color);
        if (to < 0) {
            EndOfWalk(p, b, piece, events);
            break;
        }
        MoveOnto(p, b, piece, to, true, events);
        events.push_back(Event{.kind = EventKind::Step, .side = color,
                               .piece = std::int8_t(piece), .from = std::int16_t(from),
                               .to = std::int16_t(to)});
        steps -= b.LimitsOf(from, color, p.rule).required;
        if (steps > 0) continue;
        EndOfWalk(p, b, piece, events);
        Capture(p, b, to, piece, events);
        Retrap(p, b, to, events);
        break;
    }
    CheckFinished(p, b, p.CellOf(piece), events);
    return events;
}

TapAnswer TapCell(const Position& p, const Board& b, int cell) {
    const std::vector<int> stack = p.Stack(cell);
    if (stack.empty() || !p.turn) return {};
    const int top = stack.back();
    std::optional<int> below;
    if (b.Cell(cell).star)
        for (auto it = stack.rbegin() + 1; it != stack.rend(); ++it) {
            const int x = *it;
            if (ColorOf(x) != *p.turn || !MayMove(p, b, x)) continue;
            below = x;
            if (ColorOf(top) == ColorOf(x) && p.IsTrapped(x) && b.Cell(cell).trapping)
                return {top, x};
        }
    if (MayMove(p, b, top)) return {top, std::nullopt};
    return {below, std::nullopt};
}

}  // namespace quartet::rules
