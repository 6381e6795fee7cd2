#pragma once
// quartet-sim board: checks a board file and prints it as a text map.
#include <ostream>
#include <string>

namespace quartet {

/// Prints the map of the board at `path` under `rule`; 0 when sound, 1 (cell named) when not.
int RunBoardCommand(const std::string& path, int rule, std::ostream& out, std::ostream& err);

}  // namespace quartet
