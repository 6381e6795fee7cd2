/*
 * Loads a board file, prints it as a 15 by 15 character map with a legend, then checks it under
 * the chosen rule. The map goes out before the check, so a board that loads but breaks the rule
 * can still be looked at. Complaints go to err.
 */
#include "apps/sim/BoardCommand.hpp"

#include "rules/BoardData.hpp"
#include "game/scenes/BoardValidator.hpp"

namespace quartet {
namespace {

char Initial(const std::string& color, bool upper) {
    if (color.empty()) return '?';
    const char c = color[0];
    // Shifts a lowercase ASCII letter to its capital: 'r' (114) - 97 + 65 = 82, 'R'. The tag must
    // start with a lowercase letter.
    return upper ? char(c - 'a' + 'A') : c;
}

char Symbol(const CellData& c) {
    switch (c.kind) {
        case CellKind::Blank:
            return ' ';
        case CellKind::Track:
            return '.';
        case CellKind::Star:
            return '*';
        case CellKind::Turn:
            return '+';
        case CellKind::Home:
            return Initial(c.tag, false);
        case CellKind::Final:
            return '@';
        case CellKind::Yard:
            return Initial(c.tag, true);
        case CellKind::Prison:
            return '#';
    }
    return '?';
}

}  // namespace

int RunBoardCommand(const std::string& path, int rule, std::ostream& out, std::ostream& err) {
    std::string error;
    auto board = BoardData::Load(path, error);
    if (!board) {
        err << "invalid board " << path << ": " << error << "\n";
        return 1;
    }
    for (int row = 0; row < 15; ++row) {
        // Cells lie row by row, so row 2, column 3 is index 33.
        for (int col = 0; col < 15; ++col) out << Symbol(board->cells[std::size_t(row * 15 + col)]);
        out << "\n";
    }
    out << "\nlegend: . track   * star (traps)   + turn-off to a home column\n"
           "        r g y b  home column of red, green, yellow, blue\n"
           "        R G Y B  yard cell of red, green, yellow, blue\n"
           "        @ final cell   # prison cell\n";
    // The map shows the final cells of all colours as '@', so their owners are listed here.
    for (const auto& c : board->cells)
        if (c.kind == CellKind::Final)
            out << "        final of " << c.color << ": cell " << c.index << "\n";
    out << "rule: " << (rule == 1 ? "prison" : "classic") << "\n";
    if (auto broken = BoardValidator::Check(*board, rule)) {
        err << "invalid board " << path << ": " << *broken << "\n";
        return 1;
    }
    out << "board " << (board->name.empty() ? path : board->name) << " is valid\n";
    return 0;
}

}  // namespace quartet
