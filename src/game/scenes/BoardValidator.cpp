/*
 * Checks that a board can be played under one rule and returns the first problem as text. Check
 * begins with the grid size, since the later steps index cells directly, then tests the
 * directions, each colour's pieces, prisons and path, and last the yard cells nobody starts on.
 * Limits answers, for one colour and rule, what a cell admits and where it leads. The main test
 * walks throws from the cells of a path and compares the result with the authored limits.
 */
#include "game/scenes/BoardValidator.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "game/board/GameSetting.hpp"
#include "game/board/SquareController.hpp"

namespace quartet {
namespace {

constexpr int kWidth = SquareController::rowCount;
constexpr int kPrisonRule = GameSetting::PRISON_RULE;

// Rows and columns count from 0: on the 15-wide grid, cell 37 is row 2, column 7.
std::string Where(const CellData& c) {
    return "cell " + std::to_string(c.index) + " (row " + std::to_string(c.index / kWidth) +
           ", column " + std::to_string(c.index % kWidth) + ", \"" + c.Name() + "\")";
}

// Yard and prison cells are left out: a piece leaves them but never walks onto them.
bool IsPathKind(CellKind k) {
    return k == CellKind::Track || k == CellKind::Star || k == CellKind::Turn ||
           k == CellKind::Home || k == CellKind::Final;
}

// The same limits the cells apply in play.
struct Limits {
    const BoardData& board;
    int rule;
    // A req2 of 1, its default, counts as not set, so the cell falls back to req even for its own
    // colour under the prison rule.
    int Req(const CellData& c, const std::string& color) const {
        if (rule == kPrisonRule && c.tag == color && c.req2 != 1) return c.req2;
        return c.req;
    }
    // Here 0 or less means not set. With max 6, max2 3 and tag "red", the prison rule limits red
    // to 3 and leaves the other colours at 6.
    int Max(const CellData& c, const std::string& color) const {
        if (rule != kPrisonRule || c.max2 <= 0) return c.max;
        return c.tag == color ? c.max2 : c.max;
    }
    // A cell whose main is -1 refuses every throw, whatever its limits say. That is what stops a
    // walk from going past a final cell.
    bool CanMove(const CellData& c, int d, const std::string& color) const {
        return c.main != -1 && Req(c, color) <= d && d <= Max(c, color);
    }
    // A yard cell leads to its entry and not along its direction, and a prison cell has no next
    // cell. Elsewhere `home` wins over `main` for the colour in the tag, so one colour can turn
    // off where the others go on. No direction ends in null, because Step answers -1 and At
    // refuses it.
    const CellData* Next(const CellData& c, const std::string& color) const {
        if (c.kind == CellKind::Yard) return At(c.entry);
        if (c.kind == CellKind::Prison) return nullptr;
        const int direction = c.home != -1 && c.tag == color ? c.home : c.main;
        return At(BoardValidator::Step(c.index, direction));
    }
    const CellData* At(int index) const {
        if (index < 0 || index >= int(board.cells.size())) return nullptr;
        return &board.cells[std::size_t(index)];
    }
    // Where a walk that has already paid for leaving `from` stalls; none when it ends well.
    std::optional<std::string> Continue(const CellData& from, int remaining,
                                        const std::string& color) const {
        // The first step is free here because the caller has taken off the cost of leaving `from`.
        // With req 1 throughout, a throw of 3 arrives as 2 remaining and ends three cells on.
        const CellData* at = Next(from, color);
        while (at && remaining > 0) {
            if (!CanMove(*at, remaining, color))
                return Where(*at) + " with " + std::to_string(remaining) + " steps left";
            remaining -= Req(*at, color);
            at = Next(*at, color);
        }
        if (!at) return "the end of the path";
        return std::nullopt;
    }
};

std::optional<std::string> CheckDirections(const BoardData& board) {
    for (const auto& c : board.cells) {
        if (!IsPathKind(c.kind)) continue;
        // Both directions are checked for any path cell, even if no colour would take the `home`
        // one.
        for (int direction : {c.main, c.home}) {
            if (direction == -1) continue;
            const int to = BoardValidator::Step(c.index, direction);
            if (to < 0)
                return Where(c) + ": direction " + DirectionName(direction) + " leads off the grid";
            if (!IsPathKind(board.cells[std::size_t(to)].kind))
                return Where(c) + ": direction " + DirectionName(direction) +
                       " leads to a cell no piece can walk onto";
        }
        if (c.kind == CellKind::Final && c.main != -1)
            return Where(c) + ": a final cell must have no next cell";
        if (c.kind != CellKind::Final && c.main == -1)
            return Where(c) + ": a path cell must have a next cell";
        if (c.kind == CellKind::Star && c.tag != "star")
            return Where(c) + ": a star cell must be tagged \"star\"";
        if (c.kind == CellKind::Final && c.tag != "final")
            return Where(c) + ": a final cell must be tagged \"final\"";
    }
    return std::nullopt;
}

// The steps build on each other: pieces and yards give a common entry, the entry gives the path,
// and the path gives the cells whose limits are tested.
std::optional<std::string> CheckSide(const BoardData& board, const Limits& limits,
                                     const std::string& color) {
    std::set<std::string> names;
    std::set<int> yards;
    int entry = -1;
    for (const auto& p : board.pieces) {
        if (p.color != color) continue;
        if (!names.insert(p.name).second) return "piece name \"" + p.name + "\" is used twice";
        const CellData* yard = limits.At(p.yard);
        // At gives null for an index outside the grid, so a bad yard number is refused here before
        // anything reads the cell.
        if (!yard || yard->kind != CellKind::Yard || yard->tag != color)
            return "piece " + p.name + " does not start on a yard cell of " + color;
        if (!yards.insert(p.yard).second) return Where(*yard) + ": two pieces share a yard cell";
        // -1 means no yard has been seen yet. It cannot be mistaken for a real entry, since an
        // entry of -1 is refused a few lines below.
        if (entry != -1 && yard->entry != entry)
            return Where(*yard) + ": the yard cells of " + color + " lead to different entries";
        entry = yard->entry;
        const CellData* in = limits.At(entry);
        if (!in || !IsPathKind(in->kind) || in->kind == CellKind::Final)
            return Where(*yard) + ": its entry is not a cell of the track";
        // Equal limits leave one admitted throw, such as req 6 and max 6. The direction is not
        // followed from a yard, but CanMove refuses everything without one.
        if (limits.Req(*yard, color) != limits.Max(*yard, color) || yard->main == -1)
            return Where(*yard) + ": a yard cell must admit exactly its required throw";
    }
    if (names.size() != 4) return color + " must have exactly four pieces";
    std::set<std::string> held;
    for (const auto& c : board.cells) {
        if (c.kind != CellKind::Prison || c.owner != color) continue;
        // The owner is the captor and the tag is the prisoner's colour. The set refuses a second
        // prison for the same prisoner.
        if (c.tag == color || !GameSetting::IsColor(c.tag) || !held.insert(c.tag).second)
            return Where(c) + ": each side needs one prison per opponent colour";
        // The limits are asked for the prisoner, who is the one to leave, so under the prison rule
        // req2 and max2 apply.
        if (c.main == -1 || limits.Req(c, c.tag) != 6 || limits.Max(c, c.tag) != 6)
            return Where(c) + ": a prison cell must admit a six and nothing else";
    }
    if (held.size() != 3) return color + " must have three prison cells, one per opponent";
    const std::vector<int> path = BoardValidator::Path(board, color);
    if (path.empty())
        return "the path of " + color + " from its entry never reaches its final cell";
    for (int index : path) {
        const CellData& c = board.cells[std::size_t(index)];
        if (c.kind == CellKind::Final) break;
        for (int d = 1; d <= 6; ++d) {
            // The limits must agree with the walk in both directions. Two cells before the final,
            // with req 1, a throw of 2 ends exactly on it and must be admitted; a throw of 3 has a
            // step too many and must be refused, so max has to be 2.
            const bool admitted = limits.CanMove(c, d, color);
            const int rest = d - limits.Req(c, color);
            // A throw below the required one cannot even leave the cell, which counts as a stall
            // without walking.
            const auto stall = rest < 0 ? std::optional<std::string>("this cell")
                                        : limits.Continue(c, rest, color);
            if (admitted && stall)
                return Where(c) + ": admits a throw of " + std::to_string(d) + " for " + color +
                       " but the walk stalls at " + *stall;
            if (!admitted && !stall)
                return Where(c) + ": refuses a throw of " + std::to_string(d) + " for " + color +
                       " that the path has room for";
        }
    }
    return std::nullopt;
}

}  // namespace

// Row 0 is the top, so "U" lowers the row. From cell 16, "UR" goes from row 1, column 1 to row 0,
// column 2, which is cell 2.
int BoardValidator::Step(int index, int direction) {
    static const int dr[] = {-1, 1, 0, 0, -1, -1, 1, 1};
    static const int dc[] = {0, 0, 1, -1, 1, -1, 1, -1};
    if (direction < 0 || direction > 7) return -1;
    const int row = index / kWidth + dr[direction];
    const int col = index % kWidth + dc[direction];
    // Row and column are tested apart so that a step cannot wrap round: "R" from cell 14 would
    // otherwise give 15, the start of the next row.
    if (row < 0 || row >= kWidth || col < 0 || col >= kWidth) return -1;
    return row * kWidth + col;
}

std::vector<int> BoardValidator::Path(const BoardData& board, const std::string& color) {
    // The rule does not matter here, because Next reads only kinds, tags and directions.
    Limits limits{board, 0};
    const CellData* start = nullptr;
    for (const auto& p : board.pieces)
        if (p.color == color)
            if (const CellData* yard = limits.At(p.yard); yard && yard->kind == CellKind::Yard)
                start = limits.At(yard->entry);
    std::vector<int> path;
    std::set<int> seen;
    for (const CellData* at = start; at; at = limits.Next(*at, color)) {
        // A cell met twice means the path runs in a circle, which would otherwise never end.
        if (!IsPathKind(at->kind) || !seen.insert(at->index).second) return {};
        path.push_back(at->index);
        // Reaching another colour's final cell counts as a broken path, not as an end.
        if (at->kind == CellKind::Final) return at->color == color ? path : std::vector<int>{};
    }
    return {};
}

std::optional<std::string> BoardValidator::Check(const BoardData& board, int rule) {
    if (board.cells.size() != std::size_t(kWidth * kWidth))
        return std::string("the grid is not 15 x 15");
    if (auto error = CheckDirections(board)) return error;
    const Limits limits{board, rule};
    for (const auto& color : GameSetting::colors)
        if (auto error = CheckSide(board, limits, color)) return error;
    // CheckSide went from pieces to yards; this goes the other way and finds yard cells that no
    // piece names.
    for (const auto& c : board.cells)
        if (c.kind == CellKind::Yard &&
            std::none_of(board.pieces.begin(), board.pieces.end(),
                         [&](const PieceSetup& p) { return p.yard == c.index; }))
            return Where(c) + ": a yard cell without its piece";
    return std::nullopt;
}

}  // namespace quartet
