#pragma once
// The board as authored data: every cell of the 15 x 15 grid with its kind, tag, directions
// and outcome limits, the yard and prison cells, and the pieces. Read from a JSON file.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quartet {

enum class CellKind { Blank, Track, Star, Turn, Home, Final, Yard, Prison };

struct CellData {
    int index = 0;
    CellKind kind = CellKind::Blank;
    std::string tag;  // "" for untagged
    int main = -1;
    int home = -1;
    int req = 1;
    int max = 6;
    int req2 = 1;
    int max2 = 0;
    int entry = -1;     // yard cells: index of the entry cell
    std::string owner;  // prison cells: the capturing side's colour
    std::string color;  // final cells: whose final it is
    /// The cell's object name (holds its index between parentheses).
    std::string Name() const;
};

struct PieceSetup {
    std::string color;
    std::string name;
    int yard = 0;
};

struct BoardData {
    std::string name;
    int rowCount = 15;
    float cellSize = 68;
    std::vector<CellData> cells;  // one per grid index, in index order
    std::vector<PieceSetup> pieces;

    /// Reads a board file; none (and `error` says why) when it cannot be read.
    static std::optional<BoardData> Load(const std::string& path, std::string& error);
    /// Reads board JSON text.
    static std::optional<BoardData> Parse(const std::string& text, std::string& error);
    /// The shipped board's file.
    static std::string DefaultPath();
};

/// Direction code of "U", "D", ... "DL"; -1 for anything else.
int DirectionCode(const std::string& text);
/// Name of a direction code ("-" for none).
std::string DirectionName(int code);

}  // namespace quartet
