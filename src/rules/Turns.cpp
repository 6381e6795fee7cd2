// Throws, passing the turn, a throw no piece can use, and sides joining or leaving.
#include <set>
#include <utility>

#include "rules/Rules.hpp"

namespace quartet::rules {

bool MayThrow(const Position& p, Color side) {
    return p.turn == side && p.InMatch(side) && p.Side(side).held <= 0;
}

bool AllInYard(const Position& p, const Board& b, Color side) {
    for (int k = 0; k < kPiecesPerSide; ++k)
        if (!b.Cell(p.CellOf(Index(side) * kPiecesPerSide + k)).yard) return false;
    return true;
}

Events AcceptThrow(Position& p, Color side, int value) {
    if (!MayThrow(p, side) || value < 1 || value > 6) return {};
    SideState& s = p.Side(side);
    s.held = std::int8_t(value);
    s.handedOver = false;
    if (value == 6) s.extraTurn = true;
    ++s.tries;
    return {Event{.kind = EventKind::Throw, .side = side, .value = std::int8_t(value)}};
}

std::optional<Color> NextSide(const Position& p, std::optional<Color> from) {
    if (!from) return std::nullopt;
    for (int k = 1; k < kSides; ++k) {
        const Color c = Color((Index(*from) + k) % kSides);
        if (p.InMatch(c)) return c;
    }
    return std::nullopt;
}

namespace {

void TurnTo(Position& p, std::optional<Color> side, Events& events) {
    p.turn = side;
    events.push_back(Event{.kind = EventKind::Pass, .side = side.value_or(Color::Red),
                           .flag = side.has_value()});
}

}  // namespace

void PassTurn(Position& p, Color side, Events& events) {
    SideState& s = p.Side(side);
    if (s.extraTurn) {
        s.extraTurn = false;
        TurnTo(p, side, events);
    } else if (p.nextTurn) {
        // The side that was due may have left or finished meanwhile.
        const Color due = *std::exchange(p.nextTurn, std::nullopt);
        TurnTo(p, p.InMatch(due) ? due : NextSide(p, due), events);
    } else {
        TurnTo(p, NextSide(p, p.turn), events);
    }
}

void AddExtraTurn(Position& p, Color side, Events& events) {
    if (p.turn != side) {
        // Taken back from a side that is not this side's successor, the turn was resuming
        // after a handed-over throw: it goes there once this side's extra throws are done.
        if (!p.nextTurn && p.turn && p.turn != NextSide(p, side)) p.nextTurn = p.turn;
        p.turn = side;
    } else {
        p.Side(side).extraTurn = true;
    }
    events.push_back(Event{.kind = EventKind::ExtraTurn, .side = side});
}

std::optional<Color> Imprisoner(const Position& p, const Board& b, Color side) {
    std::set<Color> owners;
    bool ownerless = false;
    for (int k = 0; k < kPiecesPerSide; ++k) {
        const BoardCell& cell = b.Cell(p.CellOf(Index(side) * kPiecesPerSide + k));
        if (!cell.prison) continue;
        if (cell.prisonOwner)
            owners.insert(*cell.prisonOwner);
        else
            ownerless = true;
    }
    if (owners.size() != 1 || ownerless) return std::nullopt;
    return *owners.begin();
}

Events SettleUnusable(Position& p, const Board& b, Color side) {
    SideState& s = p.Side(side);
    if (s.held <= 0 || !MovablePieces(p, b, side).empty()) return {};
    const int value = s.held;
    const auto holder = Imprisoner(p, b, side);
    Events events;
    if (!holder || s.handedOver || !p.InMatch(*holder)) {
        const bool again = value == 6 || s.extraTurn;
        s.held = 0;
        s.handedOver = false;
        events.push_back(Event{.kind = EventKind::Lost, .side = side,
                               .value = std::int8_t(value), .flag = again});
        PassTurn(p, side, events);
        return events;
    }
    events.push_back(Event{.kind = EventKind::Handover, .side = side,
                           .other = std::int8_t(Index(*holder)), .value = std::int8_t(value)});
    // The throw goes with the thrower's right to throw again: play resumes after the
    // thrower, or after the side whose turn a first handover already interrupted.
    s.held = 0;
    s.extraTurn = false;
    if (!p.nextTurn) p.nextTurn = NextSide(p, p.turn);
    p.turn = *holder;
    SideState& h = p.Side(*holder);
    h.held = std::int8_t(value);
    h.handedOver = true;
    ++h.tries;
    if (value == 6) h.extraTurn = true;
    events.push_back(Event{.kind = EventKind::Throw, .side = *holder, .value = std::int8_t(value),
                           .flag = true});
    return events;
}

bool SetPlaying(Position& p, const Board& b, Color side, bool join, Events& events) {
    SideState& s = p.Side(side);
    if (p.IsRanked(side) || s.playing == join) return false;
    s.playing = join;
    s.held = 0;
    s.handedOver = false;
    s.extraTurn = false;
    // Leaving on turn ends the turn as a pass does: after a handed-over throw, play resumes
    // with the side due after the thrower, not with the thrower again.
    if (p.turn == side) PassTurn(p, side, events);
    for (int k = 0; k < kPiecesPerSide; ++k) {
        const int piece = Index(side) * kPiecesPerSide + k;
        const int from = p.CellOf(piece);
        if (from == b.Yard(piece)) continue;
        p.PutOnTop(piece, b.Yard(piece));
        p.SetTrapped(piece, false);
        events.push_back(
            Event{.kind = EventKind::Leap, .side = side, .piece = std::int8_t(piece),
                  .from = std::int16_t(from), .to = std::int16_t(b.Yard(piece))});
        if (b.Cell(from).trapping) Retrap(p, b, from, events);
    }
    return true;
}

}  // namespace quartet::rules
