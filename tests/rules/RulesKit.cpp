/*
 * Builds the positions and boards that the rule tests start from and turns results into text they
 * can compare. Cells are found by walking a colour's way on the shipped board, so tests can speak
 * of steps from the entry instead of cell numbers. At places pieces on that board and works out
 * the traps, ThrowAndPlay runs one throw with one move, and Unsound checks whether the position
 * that results still holds together.
 */
#include "RulesKit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "rules/Rules.hpp"

namespace rulestest {
namespace {

// Starts at the entry cell of the colour's yard and follows Next until it gives a negative cell,
// so the last element is the final cell.
std::vector<int> WayOf(Color c) {
    const Board& b = Classic();
    std::vector<int> way;
    for (int cell = b.Cell(b.Yard(P(c, 1))).entry; cell >= 0; cell = b.Next(cell, c)) {
        way.push_back(cell);
        // A way cannot have more cells than the board, so a longer one means that Next runs in a
        // circle and would never end.
        if (way.size() > std::size_t(b.CellCount())) throw std::logic_error("the way loops");
    }
    return way;
}

const char* KindName(EventKind kind) {
    // Indexed by the enum's value, so the names must stay in the order of EventKind.
    constexpr std::array names = {"Throw",  "Step",      "Leap", "Capture",  "Trap", "Arrive",
                                  "Finish", "ExtraTurn", "Pass", "Handover", "Lost", "Over"};
    return names[std::size_t(kind)];
}

}  // namespace

// Failures are thrown, since a test has nothing to work with when there is no board.
Board ClassicWith(const std::function<void(quartet::BoardData&)>& edit) {
    std::string error;
    auto data = quartet::BoardData::Load(quartet::BoardData::DefaultPath(), error);
    if (!data) throw std::runtime_error("board data: " + error);
    edit(*data);
    auto built = Board::From(*data, error);
    if (!built) throw std::runtime_error("board: " + error);
    return *built;
}

const Board& Classic() {
    static const Board board = ClassicWith([](quartet::BoardData&) {});
    return board;
}

int Way(Color c, int k) {
    const std::vector<int> way = WayOf(c);
    // Negative indexes count from the end: on a way of n cells, -1 becomes n - 1. An index outside
    // the way makes at() throw.
    if (k < 0) k += int(way.size());
    return way.at(std::size_t(k));
}

int FinalOf(Color c) {
    return Way(c, -1);
}

int Prison(Color owner, Color held) {
    return Classic().PrisonOf(owner, held);
}

Position At(const std::vector<Spot>& spots, Color turn, const std::vector<Color>& players,
            Rule rule) {
    const Board& b = Classic();
    std::array<bool, kSides> playing{};
    for (Color c : players) playing[std::size_t(c)] = true;
    Position p = Position::Start(b, playing, rule);
    // Each piece goes on top of those placed before it, so the order of spots is the order of the
    // stack.
    for (const Spot& s : spots) p.PutOnTop(s.piece, s.cell);
    Events ignored;
    // Traps depend on the finished stacks, so they are worked out once all pieces stand. The
    // events are dropped because they belong to the setup, not to the move under test.
    for (int cell = 0; cell < b.CellCount(); ++cell)
        if (b.Cell(cell).trapping) Retrap(p, b, cell, ignored);
    p.turn = turn;
    return p;
}

std::string Kinds(const Events& events) {
    std::string kinds;
    for (const Event& e : events) {
        if (!kinds.empty()) kinds += ' ';
        kinds += KindName(e.kind);
    }
    return kinds;
}

std::string StackNames(const Position& p, int cell) {
    std::string names;
    for (int piece : p.Stack(cell)) {
        if (!names.empty()) names += ", ";
        names += Classic().PieceName(piece);
    }
    return names;
}

Event Only(const Events& events, EventKind kind) {
    const auto n =
        std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == kind; });
    // None or several matches give an event with value -1, so the caller's comparison fails
    // without reading past the end.
    if (n != 1) return Event{.kind = EventKind::Over, .value = -1};
    return *std::find_if(events.begin(), events.end(),
                         [&](const Event& e) { return e.kind == kind; });
}

Events ThrowAndPlay(Position& p, Color side, int value, int piece) {
    Events events = AcceptThrow(p, side, value);
    // A refused throw returns nothing, while a refused move still returns the throw's events.
    if (events.empty()) return events;
    const Events played = Play(p, Classic(), piece);
    events.insert(events.end(), played.begin(), played.end());
    return events;
}

std::string Unsound(const Position& p, const Board& b) {
    std::array<int, 256> count{};
    for (int piece = 0; piece < kPieces; ++piece) {
        if (!b.IsCell(p.CellOf(piece))) return b.PieceName(piece) + " stands off the board";
        ++count[std::size_t(p.CellOf(piece))];
    }
    // Every place lies below its stack's height and, by the next check, no two are equal, so a
    // stack of three can only hold places 0, 1 and 2.
    for (int piece = 0; piece < kPieces; ++piece)
        if (p.PlaceOf(piece) >= count[std::size_t(p.CellOf(piece))])
            return b.PieceName(piece) + " has place " + std::to_string(p.PlaceOf(piece)) +
                   " in a stack of " + std::to_string(count[std::size_t(p.CellOf(piece))]);
    for (int a = 0; a < kPieces; ++a)
        for (int c = a + 1; c < kPieces; ++c)
            if (p.CellOf(a) == p.CellOf(c) && p.PlaceOf(a) == p.PlaceOf(c))
                return b.PieceName(a) + " and " + b.PieceName(c) + " share a place";
    // An ended match must have no side on turn, and a running one must have a side that is still
    // in it.
    if (p.Over() ? p.turn.has_value() : !p.turn || !p.InMatch(*p.turn))
        return "the turn is with a side that cannot play";
    for (Color c : kColors)
        if (p.Side(c).held != 0 && p.turn != c)
            return std::string(ColorName(c)) + " holds a throw off turn";
    return "";
}

}  // namespace rulestest
