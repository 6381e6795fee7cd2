#include "rules/Snapshot.hpp"

#include <set>

#include "rules/Rules.hpp"

namespace quartet::rules {
namespace {

std::string TurnText(std::optional<Color> c) {
    return c ? std::string(ColorName(*c)) : "";
}

// A stacking position counts the key-press mark under a path cell's pieces, as the board's
// own children do.
int StackPosition(const Position& p, const Board& b, int piece) {
    return p.PlaceOf(piece) + (b.Cell(p.CellOf(piece)).marked ? 1 : 0);
}

DiceData SideSnapshot(const Position& p, const Board& b, const Seats& seats, Color c) {
    const SideState& s = p.Side(c);
    DiceData d;
    d.isPlaying = s.playing;
    d.color = std::string(ColorName(c));
    d.heldThrow = s.held;
    d.extraTurn = s.extraTurn;
    d.driver = seats.online ? -1 : seats.drivers[std::size_t(c)];
    if (seats.online) {
        d.appliedThrows = seats.appliedThrows[std::size_t(c)].value_or(0);
        d.appliedMoves = seats.appliedMoves[std::size_t(c)].value_or(0);
    }
    if (s.held > 0) d.handedOver = s.handedOver;
    for (int k = 0; k < kPiecesPerSide; ++k) {
        const int piece = Index(c) * kPiecesPerSide + k;
        const std::string& name = b.PieceName(piece);
        d.pieces[name] = PieceData{name, p.CellOf(piece), StackPosition(p, b, piece), 0};
    }
    return d;
}

std::optional<Color> TurnOf(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return ColorNamed(*text);
}

// Why a side's saved pieces cannot stand where they are saved; none when they can.
std::optional<std::string> CheckPieces(const DiceData& side, Color c, const Board& b) {
    for (const auto& [name, piece] : side.pieces) {
        const auto number = b.PieceNamed(c, name);
        if (!number) return "piece \"" + name + "\" of " + side.color + " does not exist";
        if (piece.name != name) return "piece " + name + " is saved as \"" + piece.name + "\"";
        const BoardCell& cell = b.Cell(piece.cellIndex);
        if (!cell.exists)
            return "piece " + name + " stands on cell index " + std::to_string(piece.cellIndex) +
                   ", which is not a cell of the board";
        if (piece.stackPlace < 0)
            return "piece " + name + " has stacking position " + std::to_string(piece.stackPlace);
        if (cell.yard && piece.cellIndex != b.Yard(*number))
            return "piece " + name + " stands in another piece's yard cell " +
                   std::to_string(piece.cellIndex);
        if (cell.prison && cell.tag != c)
            return "piece " + name + " sits in a prison for other colours at " +
                   std::to_string(piece.cellIndex);
    }
    return std::nullopt;
}

std::optional<std::string> Check(const GameData& data, const Board& b) {
    std::set<std::string> ranked;
    for (const auto& color : data.ranking)
        if (!ColorNamed(color) || !ranked.insert(color).second)
            return "ranking entry \"" + color + "\" is not a colour or is repeated";
    for (const auto& [color, side] : data.sides) {
        const auto c = ColorNamed(color);
        if (!c) return "side \"" + color + "\" does not exist";
        if (side.color != color) return "side " + color + " names itself \"" + side.color + "\"";
        if (side.heldThrow < 0 || side.heldThrow > 6)
            return "side " + color + " holds die value " + std::to_string(side.heldThrow);
        if (auto error = CheckPieces(side, *c, b)) return error;
    }
    // The turn due after a handover may name a side that has left since: the pass of the
    // turn goes over it, as in the match that saved it. No side finishes while it is due.
    if (data.nextTurn && !data.nextTurn->empty()) {
        if (!ColorNamed(*data.nextTurn)) return "the next turn \"" + *data.nextTurn + "\" is not a colour";
        if (ranked.count(*data.nextTurn))
            return "the next turn names " + *data.nextTurn + ", which has finished";
    }
    // The turn must name a side still in the match, or the match could never go on.
    if (!data.turn || data.turn->empty()) return std::nullopt;
    if (!ColorNamed(*data.turn)) return "the turn \"" + *data.turn + "\" is not a colour";
    const DiceData* side = data.sides.Find(*data.turn);
    if (!side || !side->isPlaying || ranked.count(*data.turn))
        return "the turn names " + *data.turn + ", which is not a side still playing";
    return std::nullopt;
}

}  // namespace

GameData ToSnapshot(const Position& p, const Board& b, const Seats& seats) {
    GameData data;
    data.mode = seats.mode;
    data.turn = TurnText(p.turn);
    data.nextTurn = TurnText(p.nextTurn);
    data.thisUserColor = seats.userColor;
    for (Color c : p.ranking) data.ranking.emplace_back(ColorName(c));
    for (Color c : kColors) {
        if (!p.Side(c).playing || (!seats.online && p.IsRanked(c))) continue;
        data.sides[std::string(ColorName(c))] = SideSnapshot(p, b, seats, c);
    }
    return data;
}

std::optional<Position> FromSnapshot(const GameData& data, const Board& b, Rule rule,
                                     std::string& error) {
    if (auto why = Check(data, b)) {
        error = *why;
        return std::nullopt;
    }
    Position p;
    p.rule = rule;
    // A snapshot without a turn resumes with yellow, the creator's colour online.
    p.turn = data.turn ? TurnOf(data.turn) : std::optional<Color>(Color::Yellow);
    p.nextTurn = TurnOf(data.nextTurn);
    for (const auto& color : data.ranking) p.ranking.push_back(*ColorNamed(color));
    std::array<Position::Stacking, kPieces> stacks;
    for (int piece = 0; piece < kPieces; ++piece)
        stacks[std::size_t(piece)] = {b.Yard(piece), 0};
    std::int64_t placed = 0;
    std::optional<Color> holder;
    for (const auto& [color, side] : data.sides) {
        const Color c = *ColorNamed(color);
        SideState& s = p.Side(c);
        s.playing = side.isPlaying && !p.IsRanked(c);
        s.extraTurn = side.extraTurn;
        if (side.heldThrow >= 1) holder = c;
        // Pieces stack by their saved positions; equal ones in the order they are read.
        for (const auto& [name, piece] : side.pieces)
            stacks[std::size_t(*b.PieceNamed(c, name))] = {piece.cellIndex,
                                                           std::int64_t(piece.stackPlace) * 64 + placed++};
    }
    p.Place(stacks);
    for (int cell = 0; cell < b.CellCount(); ++cell)
        if (b.Cell(cell).trapping && p.CountOn(cell) > 1) {
            Events ignored;
            Retrap(p, b, cell, ignored);
        }
    if (holder) {
        // Only one throw can be held; the last side saved with one keeps it, played again.
        const DiceData& side = *data.sides.Find(std::string(ColorName(*holder)));
        SideState& s = p.Side(*holder);
        s.held = std::int8_t(side.heldThrow);
        s.handedOver = side.handedOver.value_or(p.nextTurn.has_value() && p.turn == holder);
        s.tries = 1;
        if (s.held == 6) s.extraTurn = true;
    }
    if (p.turn && !p.InMatch(*p.turn)) {
        error = "the turn names " + TurnText(p.turn) + ", which is not a side still playing";
        return std::nullopt;
    }
    return p;
}

}  // namespace quartet::rules
