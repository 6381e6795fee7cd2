#pragma once
// Checks a board before anything of it is built: paths reach their final cells, no direction
// leaves the grid, yard and prison cells admit only their required throw, and every cell of
// a path admits exactly the throws a walk from it can complete.
#include <optional>
#include <string>
#include <vector>

#include "rules/BoardData.hpp"

namespace quartet {

class BoardValidator {
  public:
    /// The first broken rule under `rule` (GameSetting's rule numbers), naming the cell;
    /// none when the board is sound.
    static std::optional<std::string> Check(const BoardData& board, int rule);
    /// The cells of `color`'s path from its entry to its final cell (empty when broken).
    static std::vector<int> Path(const BoardData& board, const std::string& color);
    /// The index a direction leads to from `index`; -1 when it leaves the grid.
    static int Step(int index, int direction);
};

}  // namespace quartet
