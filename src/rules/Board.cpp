#include "rules/Board.hpp"

namespace quartet::rules {
namespace {

constexpr int kWidth = 15;

// Index change of a direction code on a board 15 cells wide; 0 for no direction.
int IndexChange(int direction) {
    constexpr std::array<int, 8> changes = {-15, 15, 1, -1, -14, -16, 16, 14};
    return direction >= 0 && direction < 8 ? changes[std::size_t(direction)] : 0;
}

// The grid cell a direction leads to from `index`, bounded at the top and bottom rows only,
// as the authored boards expect; -1 when there is none or it is not a cell a piece can step
// onto (yards and prisons sit beside the grid's path, blanks hold nothing).
int Toward(const std::vector<CellData>& cells, int index, int direction) {
    if (direction == 0 && index < kWidth) return -1;
    if (direction == 1 && index > 210) return -1;
    const int change = IndexChange(direction);
    const int next = index + change;
    if (change == 0 || next < 0 || next >= int(cells.size())) return -1;
    const CellKind kind = cells[std::size_t(next)].kind;
    if (kind == CellKind::Blank || kind == CellKind::Yard || kind == CellKind::Prison) return -1;
    return next;
}

// Under the prison rule a cell of a colour applies its own limits to that colour's pieces.
Limits PrisonRuleLimits(const CellData& c, Color color) {
    Limits limits{c.req, c.max};
    if (c.tag != ColorName(color)) return limits;
    if (c.req2 != 1) limits.required = c.req2;
    if (c.max2 > 0) limits.max = c.max2;
    return limits;
}

BoardCell Compile(const std::vector<CellData>& cells, const CellData& c) {
    BoardCell cell;
    cell.exists = c.kind != CellKind::Blank;
    if (!cell.exists) return cell;
    cell.star = c.tag == "star";
    cell.trapping = c.kind == CellKind::Star;
    cell.final = c.tag == "final";
    cell.yard = c.kind == CellKind::Yard;
    cell.prison = c.kind == CellKind::Prison;
    cell.endOfPath = c.main == -1;
    cell.tag = ColorNamed(c.tag);
    if (cell.prison) cell.prisonOwner = ColorNamed(c.owner);
    if (cell.yard) cell.entry = c.entry;
    cell.marked = !cell.prison && !cell.yard && !cell.endOfPath;
    if (!cell.prison && !cell.yard) {
        cell.next = Toward(cells, c.index, c.main);
        if (c.home != -1 && cell.tag) {
            cell.turnOff = cell.tag;
            cell.turnOffNext = Toward(cells, c.index, c.home);
        }
    }
    for (Color color : kColors) {
        cell.limits[0][std::size_t(color)] = Limits{c.req, c.max};
        cell.limits[1][std::size_t(color)] = PrisonRuleLimits(c, color);
    }
    return cell;
}

}  // namespace

std::optional<Board> Board::From(const BoardData& data, std::string& error) {
    Board board;
    board.cells_.reserve(data.cells.size());
    for (const CellData& c : data.cells) board.cells_.push_back(Compile(data.cells, c));
    // A cell is the previous cell of the one its shared path leads to; the last cell in
    // board order to lead there wins.
    for (std::size_t i = 0; i < board.cells_.size(); ++i)
        if (const BoardCell& c = board.cells_[i]; c.exists && c.next >= 0)
            board.cells_[std::size_t(c.next)].prev = int(i);
    for (const CellData& c : data.cells)
        if (c.kind == CellKind::Yard && !board.IsCell(c.entry)) {
            error = "yard cell " + std::to_string(c.index) + " has no entry cell";
            return std::nullopt;
        }
    std::array<int, kSides> count{};
    for (const PieceSetup& p : data.pieces) {
        const auto color = ColorNamed(p.color);
        if (!color) {
            error = "piece " + p.name + " has no colour";
            return std::nullopt;
        }
        int& n = count[std::size_t(*color)];
        if (n == kPiecesPerSide) {
            error = "more than four pieces of " + p.color;
            return std::nullopt;
        }
        if (!board.Cell(p.yard).yard) {
            error = "piece " + p.name + " does not start on a yard cell";
            return std::nullopt;
        }
        const std::size_t piece = std::size_t(Index(*color) * kPiecesPerSide + n++);
        board.yards_[piece] = p.yard;
        board.names_[piece] = p.name;
    }
    for (Color color : kColors)
        if (count[std::size_t(color)] != kPiecesPerSide) {
            error = "fewer than four pieces of " + std::string(ColorName(color));
            return std::nullopt;
        }
    for (auto& row : board.prisons_) row.fill(-1);
    for (const CellData& c : data.cells) {
        const BoardCell& cell = board.cells_[std::size_t(c.index)];
        if (!cell.prison || !cell.prisonOwner || !cell.tag) continue;
        int& slot = board.prisons_[std::size_t(*cell.prisonOwner)][std::size_t(*cell.tag)];
        if (slot < 0) slot = c.index;
    }
    return board;
}

const BoardCell& Board::Cell(int index) const {
    static const BoardCell none;
    return index >= 0 && index < CellCount() ? cells_[std::size_t(index)] : none;
}

int Board::Next(int cell, Color color) const {
    const BoardCell& c = Cell(cell);
    if (c.entry >= 0) return c.entry;
    if (c.turnOff == color) return c.turnOffNext;
    return c.next;
}

Limits Board::LimitsOf(int cell, Color color, Rule rule) const {
    return Cell(cell).limits[std::size_t(rule)][std::size_t(color)];
}

bool Board::CanMove(int cell, int steps, Color color, Rule rule) const {
    if (Cell(cell).endOfPath) return false;
    const Limits limits = LimitsOf(cell, color, rule);
    return limits.required <= steps && steps <= limits.max;
}

int Board::PrisonOf(Color capturer, Color captured) const {
    return prisons_[std::size_t(capturer)][std::size_t(captured)];
}

std::optional<int> Board::PieceNamed(Color color, const std::string& name) const {
    for (int k = 0; k < kPiecesPerSide; ++k) {
        const int piece = Index(color) * kPiecesPerSide + k;
        if (names_[std::size_t(piece)] == name) return piece;
    }
    return std::nullopt;
}

}  // namespace quartet::rules
