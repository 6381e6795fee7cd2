#pragma once
// The board as the rules read it: for every cell, where each colour's pieces go next, what a
// throw must be to leave it under each rule, and what kind of cell it is. Built once from the
// authored board data; every match on that board shares it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/BoardData.hpp"
#include "rules/Color.hpp"

namespace quartet::rules {

enum class Rule : std::uint8_t { Classic, Prison };

/// Least and largest throw with which a piece may leave a cell; the least is also what
/// leaving the cell costs.
struct Limits {
    int required = 1;
    int max = 6;
};

struct BoardCell {
    bool exists = false;  // pieces can stand here (not a blank)
    bool star = false;    // tagged "star": nothing is captured here
    bool trapping = false;  // a star cell with its trap: pieces below another colour are trapped
    bool final = false;   // tagged "final"
    bool yard = false;
    bool prison = false;
    bool endOfPath = false;  // no main direction: pieces here never move
    bool marked = false;     // a path cell of the grid: its key-press mark sits below its pieces
    int entry = -1;          // yard cells: the cell a piece leaps to
    int next = -1;           // the next cell of the shared path; -1 none
    int turnOffNext = -1;    // the next cell for pieces of `turnOff`
    std::optional<Color> turnOff;
    int prev = -1;                   // the cell whose shared path leads here
    std::optional<Color> tag;        // a colour tag
    std::optional<Color> prisonOwner;  // prison cells: the side that holds the pieces
    std::array<std::array<Limits, kSides>, 2> limits;  // [rule][piece colour]
};

class Board {
  public:
    /// Builds the rules' board from authored data; none (and `error` says why) when the data
    /// lacks what a match needs: four pieces a side in their own yards, a prison per
    /// opponent.
    static std::optional<Board> From(const BoardData& data, std::string& error);

    int CellCount() const { return int(cells_.size()); }
    /// The cell `index`; a blank one for an index off the board.
    const BoardCell& Cell(int index) const;
    /// Whether `index` names a cell pieces can stand on.
    bool IsCell(int index) const { return Cell(index).exists; }
    /// The cell a piece of `color` steps or leaps to from `cell` (yards lead to their entry,
    /// prisons lead nowhere); -1 at the end of the way.
    int Next(int cell, Color color) const;
    /// The limits on leaving `cell` for a piece of `color` under `rule`.
    Limits LimitsOf(int cell, Color color, Rule rule) const;
    /// Whether a piece of `color` may leave `cell` with `steps`.
    bool CanMove(int cell, int steps, Color color, Rule rule) const;
    /// The capturer's prison cell for pieces of `captured`; -1 if it has none.
    int PrisonOf(Color capturer, Color captured) const;
    /// The yard cell piece `piece` starts on and returns to.
    int Yard(int piece) const { return yards_[std::size_t(piece)]; }
    /// The authored name of piece `piece` ("red 1").
    const std::string& PieceName(int piece) const { return names_[std::size_t(piece)]; }
    /// The piece of `color` named `name`, if there is one.
    std::optional<int> PieceNamed(Color color, const std::string& name) const;

  private:
    std::vector<BoardCell> cells_;
    std::array<int, kPieces> yards_{};
    std::array<std::string, kPieces> names_;
    std::array<std::array<int, kSides>, kSides> prisons_{};  // [capturer][captured]
};

}  // namespace quartet::rules
